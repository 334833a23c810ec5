/*
 * Pins key derivation and signing to a published test vector, and the base58 text decoder to its
 * exact error messages. Identities are built from a known seed or generated, then checked through
 * their public key, signature and seed. Signatures of generated keys are verified by calling
 * libsodium directly, so signing is not judged by the class itself.
 */
#include "app/identity.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>

#include "common/base58.hpp"
#include "common/base58_text.hpp"
#include "common/error.hpp"
#include "common/hex.hpp"

namespace lumora {
namespace {

// The text has to be valid hex for exactly 32 bytes: the decoded result is dereferenced unchecked
// and copied whole into a fixed array.
std::array<std::uint8_t, 32> seed_from_hex(const std::string& hex) {
    auto bytes = *hex_decode(hex);
    std::array<std::uint8_t, 32> seed;
    std::copy(bytes.begin(), bytes.end(), seed.begin());
    return seed;
}

// RFC 8032, section 7.1, test 2.
const auto rfc_seed =
    seed_from_hex("4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb");
constexpr const char* rfc_public_key =
    "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c";
constexpr const char* rfc_signature =
    "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
    "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00";

TEST(Identity, DerivesTheKeysAndSignaturesOfTheSeed) {
    auto identity = Identity::from_seed(rfc_seed);
    EXPECT_EQ(hex_encode(identity.public_key()), rfc_public_key);
    const std::uint8_t message[] = {0x72};
    // Ed25519 signatures are deterministic, so the result can be compared with a fixed text.
    EXPECT_EQ(hex_encode(identity.sign(message)), rfc_signature);
    EXPECT_TRUE(std::equal(rfc_seed.begin(), rfc_seed.end(), identity.seed().begin()));
    EXPECT_EQ(identity.public_key_base58(), base58_encode(identity.public_key()));
    EXPECT_EQ(base58_decode(identity.seed_base58()),
              std::vector<std::uint8_t>(rfc_seed.begin(), rfc_seed.end()));
}

TEST(Identity, GeneratedIdentitiesDifferAndSignVerifiably) {
    auto first = Identity::generate();
    auto second = Identity::generate();
    EXPECT_NE(first.public_key(), second.public_key());
    const std::uint8_t message[] = {1, 2, 3};
    auto signature = first.sign(message);
    EXPECT_EQ(crypto_sign_verify_detached(signature.data(), message, sizeof message,
                                          first.public_key().data()),
              0);
}

TEST(Identity, AMovedFromIdentityHoldsNoSecretAnyMore) {
    auto identity = Identity::from_seed(rfc_seed);
    Identity moved = std::move(identity);
    EXPECT_EQ(hex_encode(moved.public_key()), rfc_public_key);
    const auto seed = identity.seed();  // NOLINT: checking what the move left behind
    // A zeroed seed shows that the move wiped its source; the plain copy below leaves its source
    // usable.
    EXPECT_TRUE(std::all_of(seed.begin(), seed.end(), [](std::uint8_t b) { return b == 0; }));
    Identity copy = moved;
    EXPECT_EQ(copy.public_key(), moved.public_key());
}

TEST(Base58Text, NamesTheFirstCharacterOutsideTheAlphabet) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {" 2NEpo7TZ", "provided string contained invalid character ' ' at byte 0"},
        {"2NEpo7TZ ", "provided string contained invalid character ' ' at byte 8"},
        {"2NE0po7TZ", "provided string contained invalid character '0' at byte 3"},
        {"2NEpIlO", "provided string contained invalid character 'I' at byte 4"},
        {"2Nя", "provided string contained non-ascii character starting at byte 2"},
    };
    for (const auto& c : cases) {
        try {
            decode_base58_text(c.text);
            FAIL() << c.text;
        } catch (const Error& error) {
            EXPECT_EQ(error.what(), c.message) << c.text;
        }
    }
    // Each leading 1 stands for one zero byte and 2 is the digit one, which gives 0, 0, 1.
    EXPECT_EQ(decode_base58_text("112"), (std::vector<std::uint8_t>{0, 0, 1}));
}

}  // namespace
}  // namespace lumora
