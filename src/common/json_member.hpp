#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// Lenient reading of one member of a JSON value from outside (a frame, a peer's payload,
// the page's arguments), where a missing or mistyped member means "not given".
namespace lumora {

// The member `name`; nullptr when the value is no object or has no such member.
const nlohmann::json* find_member(const nlohmann::json& value, std::string_view name);

// The text member `name`; `fallback` when the value is no object, or the member is
// absent or not a text.
std::string text_member(const nlohmann::json& value, std::string_view name,
                        std::string_view fallback = {});

}  // namespace lumora
