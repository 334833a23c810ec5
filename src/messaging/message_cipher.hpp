#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "messaging/cipher_primitives.hpp"
#include "messaging/encrypted_message.hpp"
#include "messaging/random_source.hpp"

namespace lumora {

// The HKDF info input: fixed, and the same on every installation, or peers cannot
// open each other's messages.
inline constexpr std::string_view message_key_context = "lumoramsg-e2e-v1-mk";

// Seals the plaintext for the holder of `recipient_pk` (base58 Ed25519 key) and signs
// it with the sender's identity key. Throws lumora::Error with the user-facing text.
EncryptedMessage encrypt_message(primitives::Ed25519SecretKey sender_secret_key,
                                 std::string_view recipient_pk,
                                 std::span<const std::uint8_t> plaintext);
// As above with the random source (ephemeral secret, then nonce) and the sealing time
// given, so tests can fix both.
EncryptedMessage encrypt_message(primitives::Ed25519SecretKey sender_secret_key,
                                 std::string_view recipient_pk,
                                 std::span<const std::uint8_t> plaintext, RandomSource& random,
                                 std::int64_t timestamp);

// Checks that the envelope's signature is its sender's. Throws lumora::Error with the
// texts decrypt_message gives for the same faults.
void verify_envelope_sender(const EncryptedMessage& envelope);

// Checks the sender's signature and opens the envelope with the recipient's identity
// key. Throws lumora::Error with the user-facing text; nothing partial is returned.
std::vector<std::uint8_t> decrypt_message(primitives::Ed25519SecretKey recipient_secret_key,
                                          const EncryptedMessage& envelope);

}  // namespace lumora
