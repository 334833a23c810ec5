#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace lumora {

// How deep JSON from outside may nest. Copying or dumping a parsed value recurses
// once per level, so an unbounded depth lets one small text overflow the stack.
inline constexpr int max_json_depth = 64;

// Refuses, while the text is read, a container opened deeper than max_json_depth
// (the parser itself does not recurse). Use it as, or inside, the callback of
// nlohmann::json::parse; throws lumora::Error "JSON nested too deeply".
void refuse_deep_json(int depth, nlohmann::json::parse_event_t event);

// Parses text from outside with the depth bound. Throws lumora::Error for text that
// is no JSON or nests too deeply, with the parser's message for the former.
nlohmann::json parse_untrusted_json(std::string_view text);

}  // namespace lumora
