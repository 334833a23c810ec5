#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace lumora {

class App;

// Emits an event to every window; a failure to emit never fails the emitter.
void emit_to_ui(App& app, const std::string& event, const nlohmann::json& payload);

}  // namespace lumora
