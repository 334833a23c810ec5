#pragma once

#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace lumora {

// One value as exactly one path segment: every byte outside RFC 3986's unreserved
// set is percent-encoded. An empty value, "." and ".." would leave their segment,
// so they are refused with "Invalid path segment".
std::string encode_path_segment(std::string_view value);

// A path with named segments, "/api/v1/chats/{chatId}/messages": each "{key}" is
// filled with `value_of(key)` as one encoded segment, left to right.
std::string fill_path(std::string_view path,
                      const std::function<std::string(std::string_view key)>& value_of);

// The value of one named segment of a path.
struct PathValue {
    std::string_view key;
    std::string_view value;
};

// The base followed by the path, each "{key}" filled with its value:
// api_url(base, "/api/v1/chats/{chatId}/messages", {{"chatId", chat_id}}).
std::string api_url(std::string_view base, std::string_view path,
                    std::initializer_list<PathValue> values = {});

// A value for a query string, percent-encoded like a segment (empty is allowed).
std::string encode_query_value(std::string_view value);

// A value of an application/x-www-form-urlencoded query: like encode_query_value,
// except that a blank becomes "+".
std::string encode_form_value(std::string_view value);

// "404 Not Found": the number and its standard reason phrase, or
// "<unknown status code>" for a number that has none.
std::string status_text(unsigned status);

// An answer body as text, invalid UTF-8 sequences replaced by U+FFFD.
std::string body_text(std::string_view body);

// The `data` member of an answer; null when it is missing or the answer is no object.
nlohmann::json data_member(const nlohmann::json& answer);

}  // namespace lumora
