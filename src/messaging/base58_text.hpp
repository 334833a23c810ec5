#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace lumora {

// Decodes base58 text or throws lumora::Error describing the first offending byte:
// "provided string contained invalid character 'x' at byte N" or
// "provided string contained non-ascii character starting at byte N".
std::vector<std::uint8_t> decode_base58_or_throw(std::string_view text);

}  // namespace lumora
