#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace lumora {

// Decodes one complete brotli stream (RFC 7932). Throws lumora::Error when the
// stream is corrupt or truncated.
std::string brotli_decompress(std::span<const std::uint8_t> compressed);

}  // namespace lumora
