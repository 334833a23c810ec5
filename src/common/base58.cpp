/*
 * Converts between bytes and base58 text by reading the input as one big number and rebuilding it
 * in the other base. Leading zeros are counted apart, because a number cannot show them, and are
 * put back at the front at the end. For each input digit, the number so far is multiplied by the
 * input's base and the digit is added, so the work grows with the square of the length. Empty
 * input gives an empty result.
 */
#include "common/base58.hpp"

#include <algorithm>
#include <array>

namespace lumora {
namespace {

constexpr std::string_view alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

constexpr std::array<std::int8_t, 256> make_digit_table() {
    std::array<std::int8_t, 256> table{};
    // The marker must be negative, since 0 is the value of the digit '1'.
    table.fill(-1);
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    }
    return table;
}

constexpr auto digit_table = make_digit_table();

}  // namespace

std::string base58_encode(std::span<const std::uint8_t> bytes) {
    std::size_t zeros = 0;
    while (zeros < bytes.size() && bytes[zeros] == 0)
        ++zeros;

    // Little-endian base-58 digits of the remaining big-endian number.
    std::vector<std::uint8_t> digits;
    digits.reserve(bytes.size() * 138 / 100 + 1);
    for (std::size_t i = zeros; i < bytes.size(); ++i) {
        unsigned carry = bytes[i];
        for (auto& d : digits) {
            // Multiplies the number so far by 256 and adds the new byte, lowest digit first. For
            // bytes 1, 0 the digits go from {1} to {24, 4}, as 256 = 4 * 58 + 24, which reads
            // "5R".
            carry += static_cast<unsigned>(d) << 8;
            d = static_cast<std::uint8_t>(carry % 58);
            carry /= 58;
        }
        while (carry > 0) {
            digits.push_back(static_cast<std::uint8_t>(carry % 58));
            carry /= 58;
        }
    }

    std::string text(zeros, '1');
    text.reserve(zeros + digits.size());
    for (auto it = digits.rbegin(); it != digits.rend(); ++it)
        text.push_back(alphabet[*it]);
    return text;
}

std::optional<std::vector<std::uint8_t>> base58_decode(std::string_view text) {
    std::size_t ones = 0;
    while (ones < text.size() && text[ones] == '1')
        ++ones;

    // Little-endian base-256 bytes of the remaining base-58 number.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() * 733 / 1000 + 1);
    for (std::size_t i = ones; i < text.size(); ++i) {
        int digit = digit_table[static_cast<unsigned char>(text[i])];
        if (digit < 0)
            return std::nullopt;
        unsigned carry = static_cast<unsigned>(digit);
        for (auto& b : bytes) {
            // The carry passed on never exceeds 57: (255 * 58 + 57) >> 8 is 57.
            carry += static_cast<unsigned>(b) * 58;
            b = static_cast<std::uint8_t>(carry & 0xff);
            carry >>= 8;
        }
        while (carry > 0) {
            bytes.push_back(static_cast<std::uint8_t>(carry & 0xff));
            carry >>= 8;
        }
    }

    std::vector<std::uint8_t> result(ones, 0);
    result.insert(result.end(), bytes.rbegin(), bytes.rend());
    return result;
}

}  // namespace lumora
