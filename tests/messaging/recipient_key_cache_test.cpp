/*
 * Checks that the cached key conversion agrees with the direct one and with a fixed value, and
 * that an unusable key is refused as often as it is asked for. Each key is looked up twice in a
 * row, so both the first answer and the repeated one are compared.
 */
#include "messaging/recipient_key_cache.hpp"

#include <gtest/gtest.h>

#include "common/hex.hpp"
#include "support/test_keys.hpp"

namespace lumora {
namespace {

// The hex must give at most 32 bytes, because all of them are copied into the fixed array; shorter
// input would leave zeros at the end.
std::array<std::uint8_t, 32> key_of(std::string_view hex) {
    const testing::Bytes bytes = testing::from_hex(hex);
    std::array<std::uint8_t, 32> key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

TEST(RecipientKeyCache, AnswersTheConversionAgainAndForEachKeyItsOwn) {
    const auto first = key_of("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c");
    const auto second = key_of("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
    for (const auto& key : {first, second}) {
        std::array<std::uint8_t, 32> expected{};
        ASSERT_TRUE(primitives::ed25519_public_to_x25519(key, expected));
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(recipient_key_cache::x25519_of(key), expected) << round;
    }
    EXPECT_EQ(hex_encode(recipient_key_cache::x25519_of(first).value()),
              "25c704c594b88afc00a76b69d1ed2b984d7e22550f3ed0802d04fbcd07d38d47");
}

TEST(RecipientKeyCache, RefusesKeysOffThePrimeOrderGroupEveryTime) {
    for (auto hex : {"0200000000000000000000000000000000000000000000000000000000000000",
                     "0100000000000000000000000000000000000000000000000000000000000000"}) {
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(recipient_key_cache::x25519_of(key_of(hex)), std::nullopt) << hex;
    }
}

}  // namespace
}  // namespace lumora
