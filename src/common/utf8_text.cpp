/*
 * Walks a byte string one UTF-8 sequence at a time; the offset where the walk stops gives both the
 * yes/no check and the throwing conversion. Nothing is repaired or replaced. utf8_prefix does not
 * use the walk: it only steps back over continuation bytes, so its result ends on a character
 * boundary only for text that is already well-formed.
 */
#include "common/utf8_text.hpp"

#include "common/error.hpp"

namespace lumora {
namespace {

// The length of the well-formed sequence at `at`, or 0 (RFC 3629, table 3-7 of
// the Unicode standard).
std::size_t sequence_length(std::span<const std::uint8_t> bytes, std::size_t at) {
    const std::uint8_t lead = bytes[at];
    if (lead < 0x80)
        return 1;
    std::size_t length;
    // The lead byte can narrow the range of the second byte only; the third and fourth need just
    // the 10xxxxxx form tested in the loop.
    std::uint8_t second_min = 0x80, second_max = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            second_min = 0xA0;  // overlong
        if (lead == 0xED)
            second_max = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            second_min = 0x90;  // overlong
        if (lead == 0xF4)
            second_max = 0x8F;  // above U+10FFFF
    } else {
        // Reached by 0x80 to 0xC1 (continuation bytes, and leads that could only start overlong
        // forms) and by 0xF5 and above.
        return 0;
    }
    // `at` is below the size, so the subtraction cannot wrap, and the reads below stay inside the
    // span.
    if (bytes.size() - at < length)
        return 0;
    if (bytes[at + 1] < second_min || bytes[at + 1] > second_max)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((bytes[at + i] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// The offset of the first ill-formed sequence, or the size when there is none.
std::size_t first_invalid_sequence(std::span<const std::uint8_t> bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t length = sequence_length(bytes, at);
        // Length 0 must leave the loop here, since adding it to `at` would never advance.
        if (length == 0)
            return at;
        at += length;
    }
    return at;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return first_invalid_sequence(bytes) == bytes.size();
}

std::string utf8_text(std::span<const std::uint8_t> bytes) {
    if (const std::size_t at = first_invalid_sequence(bytes); at != bytes.size())
        throw Error("invalid UTF-8 sequence at byte " + std::to_string(at));
    return std::string(bytes.begin(), bytes.end());
}

std::string_view utf8_prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    // text[end] is the first byte left out, in range because limit < size here. For the bytes 61
    // D1 8F and limit 2, text[2] is the continuation 8F, so end drops to 1 and the split character
    // goes entirely.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

}  // namespace lumora
