/*
 * Passes an event to the app's shell and turns a thrown std::exception into a debug log line.
 */
#include "server/ui_events.hpp"

#include "app/app.hpp"
#include "common/log.hpp"

namespace lumora {

void emit_to_ui(App& app, const std::string& event, const nlohmann::json& payload) {
    try {
        app.shell().emit(event, payload);
    } catch (const std::exception& error) {
        log::server()->debug("Cannot emit {}: {}", event, error.what());
    }
}

}  // namespace lumora
