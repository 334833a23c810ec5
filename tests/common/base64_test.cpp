/*
 * Pins base64 encoding to the standard padded form and decoding to a looser rule: endings may lack
 * padding or have too much, but a foreign character or data after padding gives no value.
 */
#include "common/base64.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_keys.hpp"

namespace lumora {
namespace {

using Bytes = std::vector<std::uint8_t>;

using testing::bytes_of;

struct EncodeCase {
    Bytes bytes;
    std::string text;
};

TEST(Base64, EncodesWithStandardAlphabetAndPadding) {
    // Checked in both directions. 0xfb 0xff 0xbf splits into the six-bit values 62, 63, 62, 63, so
    // it covers both symbols, `+` and `/`.
    const EncodeCase cases[] = {
        {{}, ""},
        {{0x41}, "QQ=="},
        {bytes_of("AB"), "QUI="},
        {bytes_of("ABC"), "QUJD"},
        {bytes_of("foobar"), "Zm9vYmFy"},
        {{0xfb, 0xff, 0xbf}, "+/+/"},
        {{0x00, 0x00}, "AAA="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64_encode(c.bytes), c.text);
        EXPECT_EQ(base64_decode(c.text), c.bytes) << c.text;
    }
}

TEST(Base64, DecodesLenientEndings) {
    // Decoding only, because several texts here give the same bytes and encoding could not return
    // each of them.
    const EncodeCase cases[] = {
        {{}, ""},
        {{}, "===="},
        {{0x41}, "QQ"},
        {{0x41}, "QQ=="},
        {{0x41}, "QQ====="},
        {bytes_of("ABC"), "QUJD"},
        {bytes_of("AB"), "QUI"},
        // A lone last character: its six bits and two zero bits.
        {{0x40}, "Q"},
        {{0x41, 0x42, 0x43, 0xfc}, "QUJD/"},
        // Leftover bits are dropped, not checked: "QR" carries 0x41 and a stray 1 bit.
        {{0x41}, "QR=="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64_decode(c.text), c.bytes) << c.text;
    }
}

TEST(Base64, RefusesCharactersOutsideTheAlphabet) {
    for (const char* text :
         {"QQ=A", "QU JD", "QUJD\n", " QUJD", "QU-D", "QU_D", "=QUJD", "QU\xc3\xa9"}) {
        EXPECT_FALSE(base64_decode(text).has_value()) << text;
    }
}

TEST(Base64, RoundTripsEveryLengthAndByteValue) {
    Bytes bytes;
    for (int length = 0; length < 300; ++length) {
        EXPECT_EQ(base64_decode(base64_encode(bytes)), bytes) << length;
        // 37 is odd, so 256 steps in a row give 256 different bytes; 300 rounds therefore cover
        // each value.
        bytes.push_back(static_cast<std::uint8_t>(length * 37 + 11));
    }
}

}  // namespace
}  // namespace lumora
