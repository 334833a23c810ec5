/*
 * Checks the cryptographic building blocks beneath message sealing against published test vectors:
 * Ed25519 signatures, the conversion of Ed25519 keys to X25519, key agreement, ChaCha20-Poly1305
 * and HKDF-SHA256. Inputs and expected outputs are written in hex, decoded for the call and
 * encoded again for comparison. Besides the vectors, the tests cover what the functions must
 * refuse: altered data, points off the curve or of small order, and output lengths out of range.
 * Refusal is reported through return values, whose form differs between the functions.
 */
#include "messaging/cipher_primitives.hpp"

#include <gtest/gtest.h>

#include "common/hex.hpp"
#include "support/test_keys.hpp"

namespace lumora {
namespace {

namespace p = primitives;
using testing::Bytes;
using testing::bytes_of;
using testing::from_hex;

// Expects 64 hex digits, which fill the 32 bytes; shorter input would leave zeros at the end.
std::array<std::uint8_t, 32> key_of(std::string_view hex) {
    const Bytes bytes = from_hex(hex);
    std::array<std::uint8_t, 32> key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

// All fields are hex, so "72" is a message of one byte. The views refer to constants that last as
// long as the program.
struct SignatureCase {
    std::string_view seed;
    std::string_view public_key;
    std::string_view message;
    std::string_view signature;
};

// RFC 8032 section 7.1, tests 1 to 3.
constexpr SignatureCase signature_cases[] = {
    {testing::seed_one, "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9"
     "b46bd25bf5f0595bbe24655141438e7a100b"},
    {testing::seed_two, "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f1"
     "1d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {testing::seed_three, "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025",
     "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984d"
     "c6594a7c15e9716ed28dc027beceea1ec40a"},
};

TEST(Ed25519, SignsAndVerifiesRfc8032Vectors) {
    for (const auto& c : signature_cases) {
        const auto secret_key = testing::secret_key_from_seed(c.seed);
        // The secret key is the 32-byte seed followed by the 32-byte public key, so the second
        // half can be compared directly.
        EXPECT_EQ(hex_encode(std::span(secret_key).subspan<32>()), c.public_key);
        const Bytes message = from_hex(c.message);
        const auto signature = p::ed25519_sign(secret_key, message);
        EXPECT_EQ(hex_encode(signature), c.signature);

        const auto public_key = key_of(c.public_key);
        EXPECT_TRUE(p::ed25519_verify(public_key, signature, message));
        Bytes altered = message;
        // Appending a byte alters any message, including the empty one of the first vector, which
        // has no byte to flip.
        altered.push_back(0);
        EXPECT_FALSE(p::ed25519_verify(public_key, signature, altered));
    }
}

TEST(Ed25519, TellsValidPointsFromInvalidAndSmallOrderOnes) {
    EXPECT_TRUE(p::ed25519_is_valid_point(key_of(signature_cases[0].public_key)));
    // y = 2 is not on the curve; y = 1 is the neutral element and y = 0 a point of order 4.
    for (auto hex : {"0200000000000000000000000000000000000000000000000000000000000000",
                     "0100000000000000000000000000000000000000000000000000000000000000",
                     "0000000000000000000000000000000000000000000000000000000000000000"}) {
        EXPECT_FALSE(p::ed25519_is_valid_point(key_of(hex))) << hex;
    }
}

TEST(Ed25519ToX25519, BothHalvesOfTheMapAgree) {
    // u = (1 + y) / (1 - y) of test 2's public key, computed independently.
    const auto secret_key = testing::secret_key_from_seed(testing::seed_two);
    // The conversion is done twice, from the public key alone and through the secret key. A sender
    // knows only the recipient's public key, so if the two results differed, the sides would
    // derive different secrets and no message would open.
    std::array<std::uint8_t, 32> from_public{};
    ASSERT_TRUE(p::ed25519_public_to_x25519(key_of(signature_cases[1].public_key), from_public));
    EXPECT_EQ(hex_encode(from_public),
              "25c704c594b88afc00a76b69d1ed2b984d7e22550f3ed0802d04fbcd07d38d47");

    std::array<std::uint8_t, 32> secret{};
    std::array<std::uint8_t, 32> from_secret{};
    p::ed25519_secret_to_x25519(secret_key, secret);
    p::x25519_public(secret, from_secret);
    EXPECT_EQ(from_secret, from_public);
    // Already clamped, as RFC 8032 derives the scalar.
    EXPECT_EQ(secret[0] & 7, 0);
    // The mask keeps the top two bits: bit 255 must be clear and bit 254 set, so the last byte
    // lies between 0x40 and 0x7f. The check before it wants the low three bits clear, which makes
    // the scalar a multiple of 8.
    EXPECT_EQ(secret[31] & 0xc0, 0x40);
}

TEST(Ed25519ToX25519, RefusesKeysOffThePrimeOrderGroup) {
    std::array<std::uint8_t, 32> out{};
    for (auto hex : {"0200000000000000000000000000000000000000000000000000000000000000",
                     "0100000000000000000000000000000000000000000000000000000000000000",
                     "0000000000000000000000000000000000000000000000000000000000000000"}) {
        // These are the encodings the validity check above turns down, and the conversion has to
        // refuse them by itself. For y = 1 the formula (1 + y) / (1 - y) would even divide by
        // zero.
        EXPECT_FALSE(p::ed25519_public_to_x25519(key_of(hex), out)) << hex;
    }
}

TEST(X25519, MatchesRfc7748) {
    // Section 5.2, first vector.
    std::array<std::uint8_t, 32> out{};
    // The return value must be checked before the output is used: false means that no usable
    // secret came out.
    ASSERT_TRUE(
        p::x25519(key_of("a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4"),
                  key_of("e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c"), out));
    EXPECT_EQ(hex_encode(out), "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552");

    // Section 6.1: both sides reach the same secret.
    const auto alice = key_of("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    const auto bob = key_of("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    std::array<std::uint8_t, 32> alice_public{}, bob_public{}, alice_shared{}, bob_shared{};
    p::x25519_public(alice, alice_public);
    p::x25519_public(bob, bob_public);
    EXPECT_EQ(hex_encode(alice_public),
              "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    EXPECT_EQ(hex_encode(bob_public),
              "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    // Each side combines its own secret with the other's public key, and the result must not
    // depend on which side computes it.
    ASSERT_TRUE(p::x25519(alice, bob_public, alice_shared));
    ASSERT_TRUE(p::x25519(bob, alice_public, bob_shared));
    EXPECT_EQ(hex_encode(alice_shared),
              "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
    EXPECT_EQ(bob_shared, alice_shared);
}

TEST(X25519, ReportsAnAllZeroSecretFromASmallOrderPoint) {
    std::array<std::uint8_t, 32> out{};
    const std::array<std::uint8_t, 32> zero_point{};
    // Multiplying this point gives zero whatever the scalar is, so the result would not depend on
    // the secret key at all. The call has to report that instead of passing it off as a shared
    // secret.
    EXPECT_FALSE(
        p::x25519(key_of("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a"),
                  zero_point, out));
}

TEST(ChaCha20Poly1305, MatchesRfc8439AndRefusesAlteredInput) {
    // Section 2.8.2.
    const auto key = key_of("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
    const Bytes nonce_bytes = from_hex("070000004041424344454647");
    // The span only refers to nonce_bytes, which therefore has to outlive it. Its fixed length of
    // 12 is part of the type.
    const std::span<const std::uint8_t, 12> nonce(nonce_bytes.data(), 12);
    const Bytes aad = from_hex("50515253c0c1c2c3c4c5c6c7");
    const Bytes plaintext = bytes_of(
        "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
        "future, sunscreen would be it.");
    const std::string expected =
        "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca9671282fafb69da"
        "92728b1a71de0a9e060b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585"
        "808b4831d7bc3ff4def08e4b7a9de576d26586cec64b6116"
        "1ae10b594f09e26a7e902ecbd0600691";

    // The sealed form is the ciphertext followed by the 16-byte tag: 114 bytes of text give 130
    // bytes, and the last line of the expected hex is the tag.
    const Bytes sealed = p::chacha20poly1305_seal(key, nonce, plaintext, aad);
    EXPECT_EQ(hex_encode(sealed), expected);
    EXPECT_EQ(p::chacha20poly1305_open(key, nonce, sealed, aad), plaintext);

    Bytes altered = sealed;
    altered[0] ^= 1;
    // One flipped bit in the ciphertext is enough for refusal, and so is leaving out the
    // additional data, which is authenticated although it is not part of the sealed bytes.
    EXPECT_FALSE(p::chacha20poly1305_open(key, nonce, altered, aad).has_value());
    EXPECT_FALSE(p::chacha20poly1305_open(key, nonce, sealed, {}).has_value());
    // Fifteen bytes are fewer than the tag alone, so the length has to be checked before the tag
    // is split off.
    EXPECT_FALSE(p::chacha20poly1305_open(key, nonce, Bytes(15), aad).has_value());
}

TEST(HkdfSha256, MatchesRfc5869CaseOne) {
    const Bytes input_key(22, 0x0b);
    Bytes output(42);
    // Success is an empty optional, and a failure carries a text. The size of the output buffer
    // sets the length: 42 bytes take one full block of 32 and 10 bytes of a second.
    EXPECT_EQ(p::hkdf_sha256(input_key, from_hex("000102030405060708090a0b0c"),
                             from_hex("f0f1f2f3f4f5f6f7f8f9"), output),
              std::nullopt);
    EXPECT_EQ(
        hex_encode(output),
        "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
}

TEST(HkdfSha256, DescribesAnOutputLengthItCannotExpandTo) {
    // At most 255 blocks of 32 bytes.
    Bytes output(255 * 32 + 1);
    // The buffer of 8161 bytes is one more than 255 * 32 = 8160, the most that HKDF can expand to
    // because its block counter is a single byte.
    const auto failure = p::hkdf_sha256(Bytes(32, 1), Bytes(64, 2), bytes_of("info"), output);
    ASSERT_TRUE(failure.has_value());
    // Only the presence of a description is checked, so its wording may change.
    EXPECT_FALSE(failure->empty());
}

}  // namespace
}  // namespace lumora
