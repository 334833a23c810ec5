/*
 * Orders the two key texts, hashes them joined and prints the first 30 of the 32 hash bytes as
 * digits. Users compare the result, so any change to order, hash or layout makes differing builds
 * disagree.
 */
#include "messaging/safety_number.hpp"

#include <sodium.h>

#include <array>
#include <cstdint>
#include <utility>

namespace lumora {

std::string compute_safety_number(std::string_view first_key, std::string_view second_key) {
    if (second_key < first_key)
        std::swap(first_key, second_key);
    std::string joined;
    joined.reserve(first_key.size() + second_key.size());
    joined.append(first_key).append(second_key);

    std::array<std::uint8_t, crypto_hash_sha256_BYTES> hash{};
    crypto_hash_sha256(hash.data(), reinterpret_cast<const unsigned char*>(joined.data()),
                       joined.size());

    constexpr int groups = 10;
    constexpr int bytes_per_group = 3;
    std::string number;
    for (int group = 0; group < groups; ++group) {
        // Nine gaps, the one before group 5 doubled: 90 digits and 10 spaces make 100 characters.
        if (group > 0)
            number += group == groups / 2 ? "  " : " ";
        for (int i = 0; i < bytes_per_group; ++i) {
            // Three digits per byte, the first always 0: the value is taken modulo 100.
            const int value = hash[group * bytes_per_group + i] % 100;
            // Byte 255 leaves 55 and prints "055"; byte 107 leaves 7 and prints "007".
            number += '0';
            number += static_cast<char>('0' + value / 10);
            number += static_cast<char>('0' + value % 10);
        }
    }
    return number;
}

}  // namespace lumora
