#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace lumora {

// Parses text from outside like parse_untrusted_json (the same depth bound and
// texts), except that a non-empty array opened at `byte_array_depth` (the root
// is opened at 0) whose elements are all integers 0 to 255 becomes a binary value
// holding those bytes. A file sent as a JSON array of numbers so costs one byte
// per element instead of one JSON node each; any other array stays an array.
nlohmann::json parse_untrusted_json_with_byte_arrays(std::string_view text, int byte_array_depth);

// The elements of a binary value as an array of numbers (a packed array read back).
nlohmann::json byte_array_as_numbers(const nlohmann::json& binary);

}  // namespace lumora
