#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace lumora {

// Decodes base58 text (Bitcoin alphabet) exactly as given, nothing trimmed.
// Throws lumora::Error with the decoder's message for the first character (control
// characters escaped) outside the alphabet: "provided string contained invalid character '{}' at
// byte {}", or "... non-ascii character starting at byte {}".
std::vector<std::uint8_t> decode_base58_text(std::string_view text);

}  // namespace lumora
