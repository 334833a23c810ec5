#pragma once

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

// Checks that the envelope's signature is its sender's. Throws the CipherError
// decrypt_message gives for the same fault (always of kind unproven_sender).
void verify_envelope_sender(const EncryptedMessage& envelope);

// What names one seal whatever its text form: the sender key, the ephemeral key and
// the nonce, decoded, as hex. The signature covers the last two and every seal draws
// them anew, while the timestamp and the base64 spelling are not signed. Throws
// CipherError (unproven_sender) for an envelope whose fields do not decode.
std::string seal_id(const EncryptedMessage& envelope);

// Checks the sender's signature and opens the envelope with the recipient's identity
// key. Throws CipherError; nothing partial is returned. Only the kinds key_derivation
// and unopenable come after the signature has proven the sender.
std::vector<std::uint8_t> decrypt_message(primitives::Ed25519SecretKey recipient_secret_key,
                                          const EncryptedMessage& envelope);

}  // namespace lumora
