/*
 * Checks sealing, opening and sender verification of message envelopes, with alice as sender, bob
 * as recipient and carol as outsider. One frozen envelope, reproduced with scripted randomness,
 * pins the JSON form; the other sealing tests use the cipher's own randomness. Helpers turn a
 * thrown Error into its text and a CipherError into its kind, so that tables of cases can compare
 * both. The tamper table damages a copy of the frozen envelope and signs it again where the fault
 * has to get past the signature check.
 */
#include "messaging/message_cipher.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>

#include "common/base58.hpp"
#include "common/base64.hpp"
#include "common/error.hpp"
#include "support/test_keys.hpp"

namespace lumora {
namespace {

using testing::Bytes;
using testing::bytes_of;
using testing::from_hex;

// Hands out the given blocks in order; each draw must ask for exactly the next one.
class FixedRandom final : public RandomSource {
  public:
    explicit FixedRandom(std::deque<Bytes> blocks) : blocks_(std::move(blocks)) {}

    // Gives out the front block and drops it. An extra draw or one of another size throws
    // std::logic_error, so a change in how the cipher draws its randomness shows as an exception
    // and not as a puzzling envelope mismatch.
    void fill(std::span<std::uint8_t> out) override {
        if (blocks_.empty() || blocks_.front().size() != out.size()) {
            throw std::logic_error("unexpected draw of " + std::to_string(out.size()) + " bytes");
        }
        std::copy(blocks_.front().begin(), blocks_.front().end(), out.begin());
        blocks_.pop_front();
    }

  private:
    std::deque<Bytes> blocks_;
};

const auto alice = testing::secret_key_from_seed(testing::seed_one);
using testing::bob;
using testing::carol;

// The public key sits in the secret key from byte 32 on. Its base58 text is the form used for
// sender_pk and for the recipient argument.
std::string public_text(const testing::SecretKey& secret_key) {
    return base58_encode(std::span(secret_key).subspan<32>());
}

// Sealed by alice for bob with the ephemeral secret of RFC 7748's Alice, the nonce
// 00..0b and the time 1765000000; computed independently with another library.
constexpr std::string_view frozen_envelope =
    R"({"version":1,"sender_pk":"FVen3X669xLzsi6N2V91DoiyzHzg1uAgqiT8jZ9nS96Z",)"
    R"("ephemeral_pk":"9xgMXw7nrN39BoN9rJuGV6B9LwBNYXAJAMfeACcdyLMP","nonce":"AAECAwQFBgcICQoL",)"
    R"("ciphertext":"JdHhCumAHKWWkZ615kdo+uN+WZ5BD0BdxBPJHjvYEB0Fi8jmNA==",)"
    R"("signature":"dayYQjY71rFJdfqZ4f2n4Vq4m/Cy/aE4uqBgug2zasC7isI0vJ7im/YwJTwRBTjuNIBbyOE1Zwt0wIAuN89cDw==",)"
    R"("timestamp":1765000000})";
constexpr std::string_view frozen_plaintext = "Привет, Lumora!";

// The blocks stand in the order the cipher draws them: the 32-byte ephemeral secret, then the
// 12-byte nonce. Swapped, the first fill would throw, because the sizes differ.
FixedRandom frozen_randomness() {
    return FixedRandom(
        {from_hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a"),
         from_hex("000102030405060708090a0b")});
}

// The success text stands in parentheses so that it can't be taken for one of the expected error
// texts. Only Error is caught; another exception escapes and fails the test.
std::string decrypt_error(const testing::SecretKey& recipient, const EncryptedMessage& envelope) {
    try {
        decrypt_message(recipient, envelope);
    } catch (const Error& error) {
        return error.what();
    }
    return "(opened)";
}

std::string verify_error(const EncryptedMessage& envelope) {
    try {
        verify_envelope_sender(envelope);
    } catch (const Error& error) {
        return error.what();
    }
    return "(verified)";
}

std::string encrypt_error(std::string_view recipient_pk) {
    try {
        encrypt_message(alice, recipient_pk, bytes_of("hello"));
    } catch (const Error& error) {
        return error.what();
    }
    return "(sealed)";
}

using Kind = CipherError::Kind;

// The kind of the cipher's refusal; nothing when the call went through. Any other
// exception escapes and fails the test.
std::optional<Kind> refusal_kind(const std::function<void()>& call) {
    try {
        call();
    } catch (const CipherError& error) {
        return error.kind();
    }
    return std::nullopt;
}

// Checks both directions against the same fixed text. A mistake made alike in sealing and opening
// would survive a round trip, but not this comparison.
TEST(MessageCipher, FixedRandomnessGivesTheIndependentlyComputedEnvelope) {
    auto random = frozen_randomness();
    const auto envelope =
        encrypt_message(alice, public_text(bob), bytes_of(frozen_plaintext), random, 1765000000);
    EXPECT_EQ(envelope_to_json_text(envelope), frozen_envelope);
    EXPECT_EQ(decrypt_message(bob, envelope_from_json_text(frozen_envelope)),
              bytes_of(frozen_plaintext));
}

TEST(MessageCipher, RoundTripsWithFreshRandomness) {
    for (const std::string& text :
         {std::string(), std::string("a"), std::string("Привет"), std::string(5000, 'x')}) {
        const auto envelope = encrypt_message(alice, public_text(bob), bytes_of(text));
        EXPECT_EQ(envelope.version, 1);
        EXPECT_EQ(envelope.sender_pk, public_text(alice));
        // Sizes count UTF-8 bytes plus a 16-byte tag: the six Cyrillic letters are 12 bytes and
        // give 28. The 24 characters expected for the empty message below are the base64 of 16
        // bytes, six groups of four.
        EXPECT_EQ(base64_decode(envelope.ciphertext)->size(), text.size() + 16);
        EXPECT_EQ(decrypt_message(bob, envelope), bytes_of(text));
    }
    // An empty message is the tag alone.
    EXPECT_EQ(encrypt_message(alice, public_text(bob), Bytes{}).ciphertext.size(), 24u);
}

// Ed25519 signatures are deterministic, so the signatures differ because the signed bytes do: each
// call draws a new ephemeral secret and nonce even for the same text and recipient.
TEST(MessageCipher, SealingTwiceGivesUnrelatedEnvelopes) {
    const auto first = encrypt_message(alice, public_text(bob), bytes_of("same"));
    const auto second = encrypt_message(alice, public_text(bob), bytes_of("same"));
    EXPECT_NE(first.ephemeral_pk, second.ephemeral_pk);
    EXPECT_NE(first.nonce, second.nonce);
    EXPECT_NE(first.ciphertext, second.ciphertext);
    EXPECT_NE(first.signature, second.signature);
}

// Even alice, who sealed the envelope, can't open it with her own key. The last check shows the
// envelope is intact: its sender still verifies, without any secret key.
TEST(MessageCipher, OnlyTheRecipientCanOpen) {
    const auto envelope = encrypt_message(alice, public_text(bob), bytes_of("for bob"));
    EXPECT_EQ(decrypt_error(alice, envelope), "Decryption failed — wrong key or tampered message");
    EXPECT_EQ(decrypt_error(carol, envelope), "Decryption failed — wrong key or tampered message");
    EXPECT_EQ(refusal_kind([&] { decrypt_message(carol, envelope); }), Kind::unopenable);
    EXPECT_EQ(refusal_kind([&] { verify_envelope_sender(envelope); }), std::nullopt);
}

TEST(MessageCipher, RefusesRecipientKeysItCannotSealFor) {
    struct Case {
        std::string recipient_pk;
        std::string error;
    };
    // A key can fail in three ways: its text is not base58, it does not decode to 32 bytes, or the
    // bytes are not an acceptable point. Positions count from the start of the text, so a newline
    // after bob's 44 characters is at byte 44. The empty text has no bad character and fails on
    // length. In base58 a leading '1' is a zero byte, so 32 of them have the right length.
    const Case cases[] = {
        {"0" + public_text(bob),
         "Invalid recipient key: provided string contained invalid character '0' at byte 0"},
        {public_text(bob) + "\n",
         "Invalid recipient key: provided string contained invalid character '\\n' at byte 44"},
        {"ab\xc3\xa9",
         "Invalid recipient key: provided string contained non-ascii character starting "
         "at byte 2"},
        {"", "Key length mismatch"},
        {base58_encode(Bytes(31, 7)), "Key length mismatch"},
        {base58_encode(Bytes(33, 7)), "Key length mismatch"},
        // y = 2 is no point; y = 1 and y = 0 are of small order.
        {base58_encode(
             from_hex("0200000000000000000000000000000000000000000000000000000000000000")),
         "Invalid recipient key: not a valid public key"},
        {base58_encode(
             from_hex("0100000000000000000000000000000000000000000000000000000000000000")),
         "Invalid recipient key: not a valid public key"},
        {std::string(32, '1'), "Invalid recipient key: not a valid public key"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encrypt_error(c.recipient_pk), c.error) << c.recipient_pk;
        EXPECT_EQ(refusal_kind([&] { encrypt_message(alice, c.recipient_pk, bytes_of("hello")); }),
                  Kind::invalid_recipient)
            << c.recipient_pk;
    }
}

// Signs the envelope's fields again with alice's key, as a sender who built the
// malformed envelope on purpose would.
void resign(EncryptedMessage& envelope) {
    // The signature covers the decoded ephemeral key, nonce and ciphertext, joined in this order.
    // Call this after the damage is done, and only while the three fields still decode, since
    // value() throws on an empty optional. The envelope must still name alice as sender for the
    // result to verify.
    Bytes signed_bytes = base58_decode(envelope.ephemeral_pk).value();
    for (const auto* field : {&envelope.nonce, &envelope.ciphertext}) {
        const Bytes bytes = base64_decode(*field).value();
        signed_bytes.insert(signed_bytes.end(), bytes.begin(), bytes.end());
    }
    envelope.signature = base64_encode(primitives::ed25519_sign(alice, signed_bytes));
}

// One character swapped for another of the same alphabet near the end, so the
// field still decodes to the same length.
std::string with_changed_character(std::string text) {
    // Skips the '=' padding and the character before it, whose low bits may be unused, so that the
    // decoded bytes really change. In a text ending in jmNA== the N becomes B. Both B and C belong
    // to base58 and to base64, so the helper suits keys as well as the other fields.
    const std::size_t index = text.find_last_not_of('=') - 1;
    text[index] = text[index] == 'B' ? 'C' : 'B';
    return text;
}

// One way to damage the envelope and the text decrypt_message must then refuse it with. The loop
// derives the expected verify result and the kinds from that text.
struct TamperCase {
    const char* name;
    std::function<void(EncryptedMessage&)> tamper;
    std::string error;
};

TEST(MessageCipher, RefusesEveryTamperedField) {
    const std::string signature_failed = "Signature verification failed";
    const std::string small_order_sender =
        "Bad sender key: signature error: Cannot decompress Edwards point";
    // Malformed fields are reported by their own text although the old signature no longer fits,
    // so those checks come before the signature's. The four cases named "signed" call resign after
    // the damage; without it the signature check would answer first and the opening step would not
    // be reached.
    const TamperCase cases[] = {
        {"ciphertext changed", [](auto& e) { e.ciphertext = with_changed_character(e.ciphertext); },
         signature_failed},
        {"nonce changed", [](auto& e) { e.nonce = with_changed_character(e.nonce); },
         signature_failed},
        {"ephemeral key changed",
         [](auto& e) { e.ephemeral_pk = with_changed_character(e.ephemeral_pk); },
         signature_failed},
        {"signature changed", [](auto& e) { e.signature = with_changed_character(e.signature); },
         signature_failed},
        {"sender replaced by another valid key", [](auto& e) { e.sender_pk = public_text(carol); },
         signature_failed},
        {"sender key of 31 bytes", [](auto& e) { e.sender_pk = base58_encode(Bytes(31, 7)); },
         "Bad sender key length"},
        {"sender key not base58", [](auto& e) { e.sender_pk[3] = '0'; },
         "provided string contained invalid character '0' at byte 3"},
        {"sender key not a point",
         [](auto& e) {
             e.sender_pk = base58_encode(
                 from_hex("0200000000000000000000000000000000000000000000000000000000000000"));
         },
         small_order_sender},
        // The neutral element decompresses, and would only fail at the signature
        // check; the stricter point check refuses it up front.
        {"sender key of small order",
         [](auto& e) {
             e.sender_pk = base58_encode(
                 from_hex("0100000000000000000000000000000000000000000000000000000000000000"));
         },
         small_order_sender},
        {"ephemeral key of 33 bytes", [](auto& e) { e.ephemeral_pk = base58_encode(Bytes(33, 9)); },
         "Bad ephemeral key length"},
        {"ephemeral key not ascii", [](auto& e) { e.ephemeral_pk = "\xd0\x99" + e.ephemeral_pk; },
         "provided string contained non-ascii character starting at byte 0"},
        {"nonce not base64", [](auto& e) { e.nonce = "AAEC AwQFBgcICQoL"; }, "Invalid base64 char"},
        {"ciphertext not base64", [](auto& e) { e.ciphertext = "-" + e.ciphertext; },
         "Invalid base64 char"},
        {"signature not base64", [](auto& e) { e.signature = "=" + e.signature; },
         "Invalid base64 char"},
        {"signature of 63 bytes",
         [](auto& e) {
             // Shortens the decoded bytes and encodes them again, so the text stays valid base64
             // and the length check is the one that answers.
             Bytes signature = base64_decode(e.signature).value();
             signature.pop_back();
             e.signature = base64_encode(signature);
         },
         "Bad signature length"},
        {"signed nonce of 11 bytes",
         [](auto& e) {
             e.nonce = base64_encode(Bytes(11, 1));
             resign(e);
         },
         "Bad nonce length"},
        {"signed ephemeral key of small order",
         [](auto& e) {
             e.ephemeral_pk = std::string(32, '1');
             resign(e);
         },
         "Decryption failed — wrong key or tampered message"},
        {"signed ciphertext shorter than a tag",
         [](auto& e) {
             // One byte short of the 16-byte tag; the refusal must read the same as for a wrong
             // key.
             e.ciphertext = base64_encode(Bytes(15, 3));
             resign(e);
         },
         "Decryption failed — wrong key or tampered message"},
        {"signed ciphertext altered",
         [](auto& e) {
             e.ciphertext = with_changed_character(e.ciphertext);
             resign(e);
         },
         "Decryption failed — wrong key or tampered message"},
    };
    const auto original = envelope_from_json_text(frozen_envelope);
    EXPECT_EQ(verify_error(original), "(verified)");
    for (const auto& c : cases) {
        // A fresh copy for each case keeps faults from adding up, and the ASSERT_NE below catches
        // a tamper function that changed nothing.
        auto envelope = original;
        c.tamper(envelope);
        ASSERT_NE(envelope, original) << c.name;
        EXPECT_EQ(decrypt_error(bob, envelope), c.error) << c.name;
        // The sender check alone stops at the same fault, unless only the opening fails.
        const bool fails_when_opened =
            c.error == "Bad nonce length" || c.error.starts_with("Decryption failed");
        EXPECT_EQ(verify_error(envelope), fails_when_opened ? "(verified)" : c.error) << c.name;
        // Only a fault past the signature check leaves the sender proven.
        EXPECT_EQ(refusal_kind([&] { decrypt_message(bob, envelope); }),
                  fails_when_opened ? Kind::unopenable : Kind::unproven_sender)
            << c.name;
        EXPECT_EQ(refusal_kind([&] { verify_envelope_sender(envelope); }),
                  fails_when_opened ? std::nullopt : std::optional(Kind::unproven_sender))
            << c.name;
    }
}

// Neither field is among the bytes that resign signs, so changing them leaves the signature valid.
// Opening does not judge them either: version 0 and a negative time pass.
TEST(MessageCipher, VersionAndTimestampAreNotCovered) {
    auto envelope = envelope_from_json_text(frozen_envelope);
    envelope.version = 0;
    envelope.timestamp = -5;
    EXPECT_EQ(decrypt_message(bob, envelope), bytes_of(frozen_plaintext));
}

}  // namespace
}  // namespace lumora
