#include "app/ui_events.hpp"

#include <string>

#include "app/app.hpp"
#include "common/log.hpp"

namespace lumora {

void emit_to_ui(App& app, EventName event, const nlohmann::json& payload) {
    try {
        app.shell().emit(std::string(event.text()), payload);
    } catch (const std::exception& error) {
        log::lib()->debug("Cannot emit {}: {}", event.text(), error.what());
    }
}

}  // namespace lumora
