/*
 * Parses JSON under a nesting limit that is checked by the parser's callback, and turns the
 * parser's exceptions into Error.
 */
#include "common/json_depth.hpp"

#include "common/error.hpp"

namespace lumora {

void refuse_deep_json(int depth, nlohmann::json::parse_event_t event) {
    using Event = nlohmann::json::parse_event_t;
    // The root opens at depth 0, so 64 nested containers pass and the 65th throws.
    if ((event == Event::object_start || event == Event::array_start) && depth >= max_json_depth)
        throw Error("JSON nested too deeply");
}

nlohmann::json parse_untrusted_json(std::string_view text) {
    const auto bounded = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        refuse_deep_json(depth, event);
        // Returning true keeps the parsed element; false would discard it.
        return true;
    };
    try {
        return nlohmann::json::parse(text, bounded);
    } catch (const nlohmann::json::exception& error) {
        throw Error(error.what());
    }
}

}  // namespace lumora
