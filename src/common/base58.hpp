#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumora {

// Base58 in the Bitcoin alphabet: each leading zero byte becomes a leading '1'.
std::string base58_encode(std::span<const std::uint8_t> bytes);

// Nothing when the text holds a character outside the alphabet (white space included).
std::optional<std::vector<std::uint8_t>> base58_decode(std::string_view text);

}  // namespace lumora
