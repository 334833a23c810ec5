#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace lumora {

// The longest base58 text of a 32-byte key or seed; any longer text decodes to more.
inline constexpr std::size_t longest_key_text = 44;

// Decodes the base58 text (Bitcoin alphabet) of a key or seed exactly as given, nothing
// trimmed. Throws lumora::Error with the decoder's message for the first character
// (control characters escaped) outside the alphabet: "provided string contained invalid
// character '{}' at byte {}", or "... non-ascii character starting at byte {}". A text
// of the alphabet longer than longest_key_text is not decoded and gives no bytes, which
// every caller refuses as a key of the wrong length: decoding takes time growing with
// the square of the length, and such texts come from peers.
std::vector<std::uint8_t> decode_base58_text(std::string_view text);

}  // namespace lumora
