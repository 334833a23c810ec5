/*
 * Checks the base58 and hex codecs against fixed vectors, round trips and malformed text. The
 * plain decoders report bad text by returning no value. decode_base58_text instead throws an Error
 * for a foreign character and gives empty bytes for a text too long to be a key.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/base58.hpp"
#include "common/base58_text.hpp"
#include "common/error.hpp"
#include "common/hex.hpp"
#include "support/test_keys.hpp"

namespace lumora {
namespace {

using Bytes = std::vector<std::uint8_t>;

using testing::bytes_of;

struct Base58Case {
    Bytes bytes;
    std::string text;
};

class Base58Vectors : public ::testing::TestWithParam<Base58Case> {};

TEST_P(Base58Vectors, EncodesAndDecodes) {
    const auto& c = GetParam();
    EXPECT_EQ(base58_encode(c.bytes), c.text);
    auto decoded = base58_decode(c.text);
    // Stops before the dereference below if the text was refused.
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, c.bytes);
}

// Each leading zero byte becomes one `1`, so 00 00 01 gives `112`. 0x39 is 57, the last digit `z`;
// 0x3a is 58 and carries over to `21`.
INSTANTIATE_TEST_SUITE_P(
    Bitcoin, Base58Vectors,
    ::testing::Values(Base58Case{{}, ""}, Base58Case{{0x00}, "1"},
                      Base58Case{{0x00, 0x00, 0x01}, "112"}, Base58Case{{0x39}, "z"},
                      Base58Case{{0x3a}, "21"},
                      Base58Case{bytes_of("hello world"), "StV1DL6CwTryKyV"},
                      Base58Case{*hex_decode("00eb15231dfceb60925886b67d065299925915aeb172c06647"),
                                 "1NS17iag9jJgTHD1VXjvLCEnZuQ3rJDE9L"}));

TEST(Base58, RefusesCharactersOutsideTheAlphabet) {
    // The first four are the look-alike characters base58 leaves out; blanks and line breaks are
    // not skipped either.
    for (const char* text : {"0", "O", "I", "l", "abc ", " abc", "ab\ncd", "+"}) {
        EXPECT_FALSE(base58_decode(text).has_value()) << text;
    }
}

TEST(Base58, RoundTripsThirtyTwoByteKeys) {
    Bytes key(32);
    for (int round = 0; round < 64; ++round) {
        for (std::size_t i = 0; i < key.size(); ++i)
            key[i] = static_cast<std::uint8_t>(round * 31 + i * 7);
        // Rounds 0 to 3 begin with a zero byte, which would be lost if the key were treated purely
        // as a number.
        key[0] = static_cast<std::uint8_t>(round < 4 ? 0 : key[0]);
        EXPECT_EQ(base58_decode(base58_encode(key)), key);
    }
}

TEST(Base58KeyText, TextsLongerThanAnyKeyGiveNoBytesUnread) {
    // 32 bytes of 0xff are the largest key value and so give the longest text. The second text
    // refused below is that one with a single `1` in front, just one character over the limit.
    const Bytes largest(32, 0xff);
    const Bytes zeros(32, 0x00);
    EXPECT_EQ(base58_encode(largest).size(), longest_key_text);
    EXPECT_EQ(decode_base58_text(base58_encode(largest)), largest);
    EXPECT_EQ(decode_base58_text(base58_encode(zeros)), zeros);
    for (const std::string& text :
         {base58_encode(Bytes(33, 0xff)), "1" + base58_encode(largest), std::string(80'000, '2')}) {
        EXPECT_EQ(decode_base58_text(text), Bytes{}) << text.size();
    }
    // A character outside the alphabet is named whatever the length.
    for (std::size_t length : {longest_key_text, longest_key_text + 1, std::size_t{80'000}}) {
        // The bad character stands last, so its reported position is length - 1, and finding it
        // takes a look at the whole text even when that is far too long.
        auto text = std::string(length - 1, '2') + "0";
        try {
            decode_base58_text(text);
            ADD_FAILURE() << length;
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), ("provided string contained invalid character '0' at byte " +
                                        std::to_string(length - 1))
                                           .c_str());
        }
    }
}

TEST(Hex, EncodesLowerCaseHighNibbleFirst) {
    EXPECT_EQ(hex_encode(Bytes{0x00, 0x0f, 0xa5, 0xff}), "000fa5ff");
    EXPECT_EQ(hex_encode(Bytes{}), "");
}

TEST(Hex, DecodesEitherCaseAndRefusesMalformedText) {
    EXPECT_EQ(hex_decode("00Fa5f"), (Bytes{0x00, 0xfa, 0x5f}));
    // Empty text is valid and gives empty bytes, unlike the refused texts below, which give no
    // value.
    EXPECT_EQ(hex_decode(""), Bytes{});
    for (const char* text : {"0", "abc", "zz", "0g", " 00", "00 "}) {
        EXPECT_FALSE(hex_decode(text).has_value()) << text;
    }
}

}  // namespace
}  // namespace lumora
