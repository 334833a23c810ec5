/*
 * Hands a page event to the shell and turns a thrown standard exception into a debug log line, so
 * emitters carry on.
 */
#include "app/ui_events.hpp"

#include <string>

#include "app/app.hpp"
#include "common/log.hpp"

namespace lumora::ui_events_detail {

void emit_json(App& app, EventName event, const nlohmann::json& payload) {
    try {
        app.shell().emit(std::string(event.text()), payload);
    } catch (const std::exception& error) {
        log::lib()->debug("Cannot emit {}: {}", event.text(), error.what());
    }
}

}  // namespace lumora::ui_events_detail
