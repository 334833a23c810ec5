#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "messaging/cipher_primitives.hpp"
#include "messaging/encrypted_message.hpp"
#include "messaging/random_source.hpp"

namespace lumora {

// The HKDF info input: fixed, and the same on every installation, or peers cannot
// open each other's messages.
inline constexpr std::string_view message_key_context = "lumoramsg-e2e-v1-mk";

// What sealing or opening refused. The text is the user-facing one; the kind tells callers
// which step refused, so none of them needs to read the text.
class CipherError : public Error {
  public:
    enum class Kind {
        // The recipient's key cannot be sealed for.
        invalid_recipient,
        // The envelope does not prove its sender: a malformed key, encoding or signature.
        unproven_sender,
        // HKDF could not derive the message key.
        key_derivation,
        // Signed by its sender, yet not openable with this key: another recipient's, or damaged.
        unopenable,
    };

    CipherError(Kind kind, const std::string& text) : Error(text), kind_(kind) {}

    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

// Seals the plaintext for the holder of `recipient_pk` (base58 Ed25519 key) and signs
// it with the sender's identity key. Throws CipherError.
EncryptedMessage encrypt_message(primitives::Ed25519SecretKey sender_secret_key,
                                 std::string_view recipient_pk,
                                 std::span<const std::uint8_t> plaintext);
// As above with the random source (ephemeral secret, then nonce) and the sealing time
// given, so tests can fix both.
EncryptedMessage encrypt_message(primitives::Ed25519SecretKey sender_secret_key,
                                 std::string_view recipient_pk,
                                 std::span<const std::uint8_t> plaintext, RandomSource& random,
                                 std::int64_t timestamp);

// An envelope whose signature proved its sender, with its keys and bytes decoded:
// opening it and naming its seal decode nothing again.
struct ProvenEnvelope {
    std::array<std::uint8_t, primitives::key_size> sender_key{};
    std::array<std::uint8_t, primitives::key_size> ephemeral_public{};
    std::vector<std::uint8_t> nonce;
    std::vector<std::uint8_t> ciphertext;
};

// Checks that the envelope's signature is its sender's and gives its decoded fields.
// Throws the CipherError decrypt_message gives for the same fault (always of kind
// unproven_sender).
ProvenEnvelope verify_envelope_sender(const EncryptedMessage& envelope);

// What names one seal whatever its text form: the sender key, the ephemeral key and
// the nonce, as hex. The signature covers the last two and every seal draws them
// anew, while the timestamp and the base64 spelling are not signed.
std::string seal_id(const ProvenEnvelope& envelope);

// Checks the sender's signature and opens the envelope with the recipient's identity
// key. Throws CipherError; nothing partial is returned. Only the kinds key_derivation
// and unopenable come after the signature has proven the sender.
std::vector<std::uint8_t> decrypt_message(primitives::Ed25519SecretKey recipient_secret_key,
                                          const EncryptedMessage& envelope);
// Opens an envelope already proven. Throws CipherError of kind key_derivation or
// unopenable.
std::vector<std::uint8_t> decrypt_message(primitives::Ed25519SecretKey recipient_secret_key,
                                          const ProvenEnvelope& envelope);

}  // namespace lumora
