#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumora {

// Standard alphabet with "=" padding.
std::string base64_encode(std::span<const std::uint8_t> bytes);

// Lenient on the end of the text, which peers produce in several forms: any run of
// trailing "=" is dropped, the last group may hold 1 to 3 characters (a lone one
// gives a byte of its 6 bits and two zero bits) and leftover bits are not checked.
// Nothing for any other character, an inner "=" or white space included.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace lumora
