/*
 * Turns base58 text into bytes, testing each character first so that the error can name the first
 * bad one and its byte offset. Only text that passes this scan reaches the full decode, whose
 * result is then dereferenced without a check.
 */
#include "messaging/base58_text.hpp"

#include <cstdio>
#include <string>

#include "common/base58.hpp"
#include "common/error.hpp"

namespace lumora {
namespace {

// Membership is decided by decoding a one-character string, so this test and the final decode
// share one alphabet.
bool in_alphabet(char c) {
    return base58_decode(std::string_view(&c, 1)).has_value();
}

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

std::vector<std::uint8_t> decode_base58_or_throw(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) > 0x7f) {
            throw Error("provided string contained non-ascii character starting at byte " +
                        std::to_string(i));
        }
        if (!in_alphabet(text[i])) {
            throw Error("provided string contained invalid character " + quoted(text[i]) +
                        " at byte " + std::to_string(i));
        }
    }
    // Every byte is in the alphabet, so decoding cannot fail.
    return *base58_decode(text);
}

}  // namespace lumora
