#include "common/base58_text.hpp"

#include <cstdio>
#include <string>

#include "common/base58.hpp"
#include "common/error.hpp"

namespace lumora {
namespace {

// The character as a quoted literal, with control characters escaped.
std::string quoted(char c) {
    switch (c) {
        case '\0':
            return "'\\0'";
        case '\t':
            return "'\\t'";
        case '\n':
            return "'\\n'";
        case '\r':
            return "'\\r'";
        case '\'':
            return "'\\''";
        case '\\':
            return "'\\\\'";
        default:
            break;
    }
    if (c < 0x20 || c == 0x7f) {
        char escaped[16];
        std::snprintf(escaped, sizeof escaped, "'\\u{%x}'", static_cast<unsigned>(c));
        return escaped;
    }
    return std::string{'\'', c, '\''};
}

}  // namespace

std::vector<std::uint8_t> decode_base58_text(std::string_view text) {
    // The alphabet is checked first, in one pass, so that a bad character is named
    // whatever the length; only then is the length bounded before the decoding.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            throw Error("provided string contained non-ascii character starting at byte " +
                        std::to_string(i));
        }
        if (!base58_decode(std::string_view(&text[i], 1))) {
            throw Error("provided string contained invalid character " + quoted(c) + " at byte " +
                        std::to_string(i));
        }
    }
    if (text.size() > longest_key_text)
        return {};
    if (auto bytes = base58_decode(text))
        return std::move(*bytes);
    throw Error("provided string could not be decoded");
}

}  // namespace lumora
