/*
 * Checks the one-time codes and the Base32 text form of their secrets against fixed vectors. The
 * codes depend only on the secret and a time passed in as seconds, so no clock is involved.
 */
#include "devserver/totp.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumora::devserver {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(TotpCode, MatchesTheLastSixDigitsOfTheSha1Vectors) {
    const auto secret = bytes_of("12345678901234567890");
    // The time is 64-bit because the last vector, 20000000000, does not fit into 32 bits.
    struct Vector {
        std::int64_t time;
        const char* eight_digits;
    };
    const Vector vectors[] = {{59, "94287082"},         {1111111109, "07081804"},
                              {1111111111, "14050471"}, {1234567890, "89005924"},
                              {2000000000, "69279037"}, {20000000000, "65353130"}};
    for (const Vector& vector : vectors) {
        SCOPED_TRACE(vector.time);
        // A shorter code is the tail of a longer one, so dropping two digits of "94287082" leaves
        // "287082". Comparing strings keeps leading zeros: "89005924" must give "005924".
        EXPECT_EQ(totp_code(secret, vector.time), std::string(vector.eight_digits).substr(2));
    }
}

TEST(TotpCode, AcceptsTheNeighbouringStepsOnly) {
    const auto secret = bytes_of("12345678901234567890");
    const std::string code_at_59 = totp_code(secret, 59);  // step 1
    // Steps last 30 seconds, so 59 / 30 gives step 1. The result is the step the code belongs to,
    // not the current one: it stays 1 at time 0 (step 0) and at 89 (step 2).
    EXPECT_EQ(totp_step_of(secret, code_at_59, 59), 1);
    EXPECT_EQ(totp_step_of(secret, code_at_59, 0), 1);              // from step 0
    EXPECT_EQ(totp_step_of(secret, code_at_59, 89), 1);             // from step 2
    EXPECT_EQ(totp_step_of(secret, code_at_59, 90), std::nullopt);  // from step 3
    EXPECT_EQ(totp_step_of(secret, "000000", 59), std::nullopt);
    EXPECT_EQ(totp_step_of(secret, "", 59), std::nullopt);
}

TEST(Base32, EncodesAndDecodesTheRfc4648Vectors) {
    const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                           {"f", "MY"},
                                                           {"fo", "MZXQ"},
                                                           {"foo", "MZXW6"},
                                                           {"foob", "MZXW6YQ"},
                                                           {"fooba", "MZXW6YTB"},
                                                           {"foobar", "MZXW6YTBOI"}};
    for (const auto& [plain, encoded] : vectors) {
        SCOPED_TRACE(plain);
        // The encoder writes no "=" padding: "f" becomes just "MY".
        EXPECT_EQ(base32_encode(bytes_of(plain)), encoded);
        EXPECT_EQ(base32_decode(encoded), bytes_of(plain));
    }
    // The decoder is more lenient than the encoder and takes lower case and padding.
    EXPECT_EQ(base32_decode("mzxw6ytboi======"), bytes_of("foobar"));
    // The digit 1 is outside the alphabet of A to Z and 2 to 7, so the whole text is refused.
    EXPECT_EQ(base32_decode("MZ1W"), std::nullopt);
}

}  // namespace
}  // namespace lumora::devserver
