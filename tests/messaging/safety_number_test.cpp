#include "messaging/safety_number.hpp"

#include <gtest/gtest.h>

namespace lumora {
namespace {

struct Case {
    std::string_view first;
    std::string_view second;
    std::string_view number;
};

// Expected numbers computed independently from SHA-256 of the sorted, joined texts.
constexpr Case cases[] = {
    {"bc", "a",
     "086020022 091043001 007034065 065064022 093074034  035076003 097063050 023022056 080016055 "
     "097042000"},
    // A prefix sorts first: "a" + "ab".
    {"ab", "a",
     "056018014 071082002 032030030 030040061 024064044  004080014 042009095 042066024 017057081 "
     "089034071"},
    // Bytes compare unsigned: "z" (0x7a) sorts before "é" (0xc3 0xa9).
    {"\xc3\xa9", "z",
     "079049019 021032054 064097041 054054031 007021016  070052086 051058011 072011017 083063082 "
     "000035010"},
};

TEST(SafetyNumber, MatchesIndependentlyComputedNumbersWhicheverSideAsks) {
    for (const auto& c : cases) {
        EXPECT_EQ(compute_safety_number(c.first, c.second), c.number) << c.first;
        EXPECT_EQ(compute_safety_number(c.second, c.first), c.number) << c.first;
    }
}

TEST(SafetyNumber, HasTenGroupsOfNineDigitsWithADoubleBlankInTheMiddle) {
    const std::string number =
        compute_safety_number("FVen3X669xLzsi6N2V91DoiyzHzg1uAgqiT8jZ9nS96Z",
                              "586Z7H2vpX9qNhN2T4e9Utugie3ogjbxzGaMtM3E6HR5");
    ASSERT_EQ(number.size(), 100u);
    EXPECT_EQ(number.substr(49, 2), "  ");
    std::size_t position = 0;
    for (int group = 0; group < 10; ++group) {
        for (int digit = 0; digit < 9; ++digit) {
            const char c = number[position + digit];
            EXPECT_TRUE(c >= '0' && c <= '9') << number;
            // Each byte gives three digits, the first always 0.
            if (digit % 3 == 0) {
                EXPECT_EQ(c, '0') << number;
            }
        }
        position += group == 4 ? 11 : 10;
    }
}

TEST(SafetyNumber, WritesEachByteModuloOneHundredInThreeDigits) {
    // Texts whose hash starts with a byte of value 100, 99 and 255 (found by search).
    const Case first_bytes[] = {{"k25", "", "000"}, {"k269", "", "099"}, {"k462", "", "055"}};
    for (const auto& c : first_bytes) {
        EXPECT_EQ(compute_safety_number(c.first, c.second).substr(0, 3), c.number) << c.first;
    }
}

}  // namespace
}  // namespace lumora
