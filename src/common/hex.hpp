#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumora {

// The value of one hexadecimal digit (either case), or -1 for any other character.
int hex_digit_value(char c);

// Lower-case hexadecimal, high nibble first.
std::string hex_encode(std::span<const std::uint8_t> bytes);

// Accepts upper- and lower-case digits; nothing for an odd length or a non-hex character.
std::optional<std::vector<std::uint8_t>> hex_decode(std::string_view text);

}  // namespace lumora
