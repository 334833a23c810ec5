#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumora {

// Lower-case hexadecimal, high nibble first.
std::string hex_encode(std::span<const std::uint8_t> bytes);

// Accepts upper- and lower-case digits; nothing for an odd length or a non-hex character.
std::optional<std::vector<std::uint8_t>> hex_decode(std::string_view text);

}  // namespace lumora
