/*
 * Encodes bytes as base64 through libsodium and decodes with a lookup table of its own, which lets
 * the decoder accept unpadded and short endings. Decoding strips the trailing padding first, then
 * turns each group of up to four characters into at most three bytes.
 */
#include "common/base64.hpp"

#include <sodium.h>

#include <array>

namespace lumora {
namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> make_sextet_table() {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    }
    return table;
}

constexpr auto sextet_table = make_sextet_table();

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    const auto variant = sodium_base64_VARIANT_ORIGINAL;
    // The length libsodium reports counts the terminating NUL.
    std::string text(sodium_base64_encoded_len(bytes.size(), variant), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), variant);
    // Drops the NUL written by sodium_bin2base64, which needed room for it in the buffer.
    text.pop_back();
    return text;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    // A text of "=" alone becomes empty here and decodes to an empty vector, not to nothing.
    while (!text.empty() && text.back() == '=')
        text.remove_suffix(1);

    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() * 3 / 4 + 1);
    for (std::size_t start = 0; start < text.size(); start += 4) {
        const std::string_view group = text.substr(start, 4);
        std::uint32_t bits = 0;
        for (char c : group) {
            const int sextet = sextet_table[static_cast<unsigned char>(c)];
            if (sextet < 0)
                return std::nullopt;
            bits = bits << 6 | static_cast<std::uint32_t>(sextet);
        }
        // Left-align the group's bits in 24 and keep the whole bytes; a lone
        // character still yields one byte.
        bits <<= 6 * (4 - group.size());
        // Groups of 4, 3 and 2 characters give 3, 2 and 1 bytes. "TQ" has sextets 19 and 16, so
        // bits is 0x4D0, then 0x4D0000 after the shift by 12, and its top byte is 0x4D, 'M'.
        const std::size_t byte_count = group.size() == 1 ? 1 : group.size() - 1;
        for (std::size_t i = 0; i < byte_count; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(bits >> (16 - 8 * i)));
        }
    }
    return bytes;
}

}  // namespace lumora
