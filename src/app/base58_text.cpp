/*
 * Decodes base58 text; on failure it tries the characters one by one to name the first bad byte in
 * the Error.
 */
#include "app/base58_text.hpp"

#include <string>

#include "common/base58.hpp"
#include "common/error.hpp"

namespace lumora {

std::vector<std::uint8_t> decode_base58_text(std::string_view text) {
    if (auto bytes = base58_decode(text))
        return std::move(*bytes);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Where char is signed, 0xC3 would be negative and pass as ASCII without the cast.
        if (static_cast<unsigned char>(c) >= 0x80) {
            throw Error("provided string contained non-ascii character starting at byte " +
                        std::to_string(i));
        }
        if (!base58_decode(std::string_view(&text[i], 1))) {
            throw Error("provided string contained invalid character '" + std::string(1, c) +
                        "' at byte " + std::to_string(i));
        }
    }
    // No single character is at fault here, only the text as a whole.
    throw Error("provided string could not be decoded");
}

}  // namespace lumora
