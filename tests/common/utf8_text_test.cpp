/*
 * Checks UTF-8 validation in two forms: utf8_text returns the text or throws an Error naming the
 * offset of the first bad sequence, and is_valid_utf8 answers yes or no. Both have to agree on
 * every sample.
 */
#include "common/utf8_text.hpp"

#include <gtest/gtest.h>

#include "common/error.hpp"
#include "support/test_keys.hpp"

namespace lumora {
namespace {

using testing::Bytes;
using testing::from_hex;

TEST(Utf8Text, AcceptsWellFormedTextUnchanged) {
    // The samples sit on the edges of the encoding: U+007F, U+0080 and U+07FF in one text, U+D7FF
    // and U+E000 on either side of the surrogates, and U+10FFFF at the top.
    for (const char* hex :
         {"", "41", "d0b6", "e282ac", "f09f9184", "7fc280dfbf", "ed9fbf", "ee8080", "f48fbfbf"}) {
        const Bytes bytes = from_hex(hex);
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_EQ(utf8_text(bytes), text) << hex;
        EXPECT_TRUE(is_valid_utf8(text)) << hex;
    }
}

TEST(Utf8Text, NamesTheFirstBadSequence) {
    struct Case {
        const char* hex;
        const char* why;
        std::size_t offset;
    };
    // The offset is where the bad sequence starts, not where it breaks: in 41c328 the fault shows
    // at byte 2, but c3 at byte 1 is reported.
    const Case cases[] = {
        {"80", "lone continuation byte", 0},
        {"41c3", "truncated at the end", 1},
        {"41c328", "continuation missing", 1},
        {"c0af", "overlong two-byte form", 0},
        {"e080af", "overlong three-byte form", 0},
        {"f08fbfbf", "overlong four-byte form", 0},
        {"eda080", "surrogate", 0},
        {"f4908080", "above U+10FFFF", 0},
        {"f5808080", "lead byte out of range", 0},
        {"4142ff", "byte ff", 2},
        {"e282ace282", "second character truncated", 3},
    };
    for (const auto& c : cases) {
        const Bytes bytes = from_hex(c.hex);
        EXPECT_FALSE(is_valid_utf8(std::string(bytes.begin(), bytes.end()))) << c.why;
        try {
            utf8_text(from_hex(c.hex));
            ADD_FAILURE() << c.why << " was accepted";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "invalid UTF-8 sequence at byte " + std::to_string(c.offset))
                << c.why;
        }
    }
}

}  // namespace
}  // namespace lumora
