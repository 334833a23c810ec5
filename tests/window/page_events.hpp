#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "program_window.hpp"

namespace lumora::testing {

// A script that keeps every event of the listed names the page is told, in
// order, beside the page's own handling of it (window.__seenEvents).
inline std::string record_events_script(const std::vector<std::string>& names) {
    return "const names = " + nlohmann::json(names).dump() +
           ";"
           "if (!window.__seenEvents) {"
           "  window.__seenEvents = [];"
           "  const deliver = window.__lumoraDispatchEvent;"
           "  window.__lumoraDispatchEvent = (event, payload) => {"
           "    if (names.includes(event)) window.__seenEvents.push({event, payload});"
           "    deliver(event, payload);"
           "  };"
           "}"
           "return null;";
}

// The payloads of the recorded events of that name, oldest first.
inline nlohmann::json seen_events(ProgramWindow& window, const std::string& name) {
    return window.driver().execute(
        "return (window.__seenEvents ?? []).filter(e => e.event === arguments[0])"
        ".map(e => e.payload)",
        nlohmann::json::array({name}));
}

// The call window of the call with that peer.
inline std::string call_overlay_of(const std::string& peer_key) {
    return ".call-overlay[data-peer='" + peer_key + "']";
}

}  // namespace lumora::testing
