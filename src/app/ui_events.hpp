#pragma once

#include <nlohmann/json.hpp>

#include "app/event_names.hpp"

namespace lumora {

class App;

// Tells every window; a failure to emit never fails the emitter.
void emit_to_ui(App& app, EventName event, const nlohmann::json& payload);

}  // namespace lumora
