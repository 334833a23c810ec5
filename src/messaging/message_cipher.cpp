/*
 * Seals messages for one recipient and opens them again. Sealing makes an ephemeral X25519 key,
 * combines it with the recipient's converted identity key, runs the shared secret through HKDF,
 * encrypts with ChaCha20-Poly1305 and signs the result with the sender's Ed25519 key. Opening goes
 * the other way: the signature is verified first, then the same message key is rebuilt from the
 * recipient's secret and the ephemeral public key. Both directions share the helpers for the salt,
 * the key derivation and the signed bytes, so a change to one of these makes existing envelopes
 * unreadable. Each public path that uses the primitives calls initialise before them.
 */
#include "messaging/message_cipher.hpp"

#include <algorithm>
#include <array>

#include "common/base58.hpp"
#include "common/base58_text.hpp"
#include "common/base64.hpp"
#include "common/clock.hpp"
#include "common/error.hpp"
#include "common/hex.hpp"
#include "messaging/recipient_key_cache.hpp"
#include "messaging/secret_bytes.hpp"

namespace lumora {
namespace {

namespace p = primitives;
using Bytes = std::vector<std::uint8_t>;
using PublicKey = std::array<std::uint8_t, p::key_size>;
using Kind = CipherError::Kind;

// Shared by the failed key agreement and the failed tag check, so both read the same to the user.
const std::string decryption_failed_text = "Decryption failed — wrong key or tampered message";

// The secret key's second half is the public key. The result is a view into the caller's bytes,
// valid only as long as they are.
std::span<const std::uint8_t, p::key_size> own_public_key(p::Ed25519SecretKey secret_key) {
    return secret_key.subspan<p::key_size, p::key_size>();
}

// The sender's Ed25519 key, then the recipient's: both sides build the same salt.
std::array<std::uint8_t, 2 * p::key_size> salt_of(p::ConstKey sender, p::ConstKey recipient) {
    std::array<std::uint8_t, 2 * p::key_size> salt{};
    std::copy(sender.begin(), sender.end(), salt.begin());
    std::copy(recipient.begin(), recipient.end(), salt.begin() + p::key_size);
    return salt;
}

// The primitive returns a failure text, or nothing on success. The prefix tells sealing from
// opening in the error; the salt needs the sender first on both sides, whoever is calling.
void derive_message_key(p::ConstKey shared_secret, p::ConstKey sender, p::ConstKey recipient,
                        p::KeyOut message_key, const std::string& failure_prefix) {
    const auto salt = salt_of(sender, recipient);
    const auto* info = reinterpret_cast<const std::uint8_t*>(message_key_context.data());
    if (auto failure =
            p::hkdf_sha256(shared_secret, salt, {info, message_key_context.size()}, message_key)) {
        throw CipherError(Kind::key_derivation, failure_prefix + *failure);
    }
}

// What the signature covers: ephemeral key, nonce, ciphertext with its tag.
Bytes signed_bytes(std::span<const std::uint8_t> ephemeral_public,
                   std::span<const std::uint8_t> nonce, std::span<const std::uint8_t> ciphertext) {
    // Sealing signs and verification checks exactly this concatenation, so the order of the three
    // parts is part of the message format.
    Bytes bytes;
    bytes.reserve(ephemeral_public.size() + nonce.size() + ciphertext.size());
    bytes.insert(bytes.end(), ephemeral_public.begin(), ephemeral_public.end());
    bytes.insert(bytes.end(), nonce.begin(), nonce.end());
    bytes.insert(bytes.end(), ciphertext.begin(), ciphertext.end());
    return bytes;
}

// A decoding error keeps its own text but becomes unproven_sender, so callers can sort it by kind.
// The length is tested before the copy because the target array is fixed and longer input would
// run past its end.
PublicKey decode_envelope_key(std::string_view text, const char* bad_length_text) {
    Bytes bytes;
    try {
        bytes = decode_base58_text(text);
    } catch (const Error& error) {
        throw CipherError(Kind::unproven_sender, error.what());
    }
    if (bytes.size() != p::key_size)
        throw CipherError(Kind::unproven_sender, bad_length_text);
    PublicKey key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

Bytes decode_base64_or_throw(std::string_view text) {
    auto bytes = base64_decode(text);
    if (!bytes)
        throw CipherError(Kind::unproven_sender, "Invalid base64 char");
    return std::move(*bytes);
}

}  // namespace

// Checks run in a fixed order and the first failure decides the text: sender key, ephemeral key,
// the base64 fields, signature length, signature. The nonce's length is not judged here;
// decrypt_message does that and reports it as unopenable, since by then the sender is proven.
ProvenEnvelope verify_envelope_sender(const EncryptedMessage& envelope) {
    p::initialise();
    ProvenEnvelope verified;
    verified.sender_key = decode_envelope_key(envelope.sender_pk, "Bad sender key length");
    // Stricter than decompression alone: small-order keys are refused here too.
    if (!p::ed25519_is_valid_point(verified.sender_key)) {
        throw CipherError(Kind::unproven_sender,
                          "Bad sender key: signature error: Cannot decompress Edwards point");
    }
    verified.ephemeral_public =
        decode_envelope_key(envelope.ephemeral_pk, "Bad ephemeral key length");

    verified.nonce = decode_base64_or_throw(envelope.nonce);
    verified.ciphertext = decode_base64_or_throw(envelope.ciphertext);
    const Bytes signature = decode_base64_or_throw(envelope.signature);
    if (signature.size() != p::signature_size)
        throw CipherError(Kind::unproven_sender, "Bad signature length");
    // The fixed-size signature span requires exactly signature_size bytes, which the check just
    // above guarantees.
    if (!p::ed25519_verify(
            verified.sender_key, std::span<const std::uint8_t, p::signature_size>(signature),
            signed_bytes(verified.ephemeral_public, verified.nonce, verified.ciphertext))) {
        throw CipherError(Kind::unproven_sender, "Signature verification failed");
    }
    return verified;
}

EncryptedMessage encrypt_message(p::Ed25519SecretKey sender_secret_key,
                                 std::string_view recipient_pk,
                                 std::span<const std::uint8_t> plaintext) {
    return encrypt_message(sender_secret_key, recipient_pk, plaintext, system_random(), unix_now());
}

EncryptedMessage encrypt_message(p::Ed25519SecretKey sender_secret_key,
                                 std::string_view recipient_pk,
                                 std::span<const std::uint8_t> plaintext, RandomSource& random,
                                 std::int64_t timestamp) {
    p::initialise();
    Bytes recipient_bytes;
    try {
        recipient_bytes = decode_base58_text(recipient_pk);
    } catch (const Error& error) {
        throw CipherError(Kind::invalid_recipient,
                          std::string("Invalid recipient key: ") + error.what());
    }
    if (recipient_bytes.size() != p::key_size)
        throw CipherError(Kind::invalid_recipient, "Key length mismatch");
    // A view into recipient_bytes, which therefore has to stay unchanged until the message key is
    // derived.
    const p::ConstKey recipient_key(recipient_bytes.data(), p::key_size);

    // A key off the prime-order group, or a shared secret of zeros, would leave the
    // message key computable from public data alone.
    const std::string invalid_recipient_text = "Invalid recipient key: not a valid public key";
    const auto recipient_form = recipient_key_cache::x25519_of(recipient_key);
    if (!recipient_form)
        throw CipherError(Kind::invalid_recipient, invalid_recipient_text);
    const PublicKey& recipient_x25519 = *recipient_form;

    // A new ephemeral secret for each seal gives each message its own key, even between the same
    // two people. Only its public half goes into the envelope.
    SecretBytes<p::key_size> ephemeral_secret;
    random.fill(ephemeral_secret.span());
    PublicKey ephemeral_public{};
    p::x25519_public(ephemeral_secret.span(), ephemeral_public);

    SecretBytes<p::key_size> shared_secret;
    if (!p::x25519(ephemeral_secret.span(), recipient_x25519, shared_secret.span())) {
        throw CipherError(Kind::invalid_recipient, invalid_recipient_text);
    }

    const auto sender_key = own_public_key(sender_secret_key);
    SecretBytes<p::key_size> message_key;
    // The salt takes the Ed25519 identity keys, not the converted X25519 form used for the key
    // agreement. The recipient rebuilds it from its own identity key, so using the converted form
    // here would produce a different message key.
    derive_message_key(shared_secret.span(), sender_key, recipient_key, message_key.span(),
                       "HKDF expand error: ");

    std::array<std::uint8_t, p::nonce_size> nonce{};
    random.fill(nonce);
    // No associated data is bound, and opening has to pass the same empty value or the tag will
    // not match.
    const Bytes ciphertext = p::chacha20poly1305_seal(message_key.span(), nonce, plaintext, {});
    // Signing comes after encryption, so a recipient can check the sender without deriving any
    // key.
    const auto signature =
        p::ed25519_sign(sender_secret_key, signed_bytes(ephemeral_public, nonce, ciphertext));

    return EncryptedMessage{
        .version = 1,
        .sender_pk = base58_encode(sender_key),
        .ephemeral_pk = base58_encode(ephemeral_public),
        .nonce = base64_encode(nonce),
        .ciphertext = base64_encode(ciphertext),
        .signature = base64_encode(signature),
        .timestamp = timestamp,
    };
}

// No separators are needed because both keys have a fixed length: at 32 bytes each they fill 64
// hex characters apiece, and the nonce starts at offset 128.
std::string seal_id(const ProvenEnvelope& envelope) {
    return hex_encode(envelope.sender_key) + hex_encode(envelope.ephemeral_public) +
           hex_encode(envelope.nonce);
}

// Verification runs to completion before the recipient's secret key is used.
std::vector<std::uint8_t> decrypt_message(p::Ed25519SecretKey recipient_secret_key,
                                          const EncryptedMessage& envelope) {
    return decrypt_message(recipient_secret_key, verify_envelope_sender(envelope));
}

std::vector<std::uint8_t> decrypt_message(p::Ed25519SecretKey recipient_secret_key,
                                          const ProvenEnvelope& envelope) {
    p::initialise();
    // These names bind by position, so they must follow the member order of ProvenEnvelope.
    // Swapping the first two there would still compile, as both have the same type, but would
    // derive the wrong key.
    const auto& [sender_key, ephemeral_public, nonce, ciphertext] = envelope;
    SecretBytes<p::key_size> own_secret;
    // The sender agreed on a secret with the X25519 form of this identity, so the Ed25519 secret
    // is converted to match it.
    p::ed25519_secret_to_x25519(recipient_secret_key, own_secret.span());
    SecretBytes<p::key_size> shared_secret;
    if (!p::x25519(own_secret.span(), ephemeral_public, shared_secret.span())) {
        throw CipherError(Kind::unopenable, decryption_failed_text);
    }
    SecretBytes<p::key_size> message_key;
    // If the envelope was sealed for someone else, both the shared secret and the recipient half
    // of the salt differ. Derivation still succeeds with another key, and the mismatch shows only
    // when the tag is checked below.
    derive_message_key(shared_secret.span(), sender_key, own_public_key(recipient_secret_key),
                       message_key.span(), "HKDF error: ");

    // The signature covers a nonce of any length, so a proven envelope can still carry a wrong
    // one. The fixed-size span built next requires exactly nonce_size bytes.
    if (nonce.size() != p::nonce_size)
        throw CipherError(Kind::unopenable, "Bad nonce length");
    auto plaintext = p::chacha20poly1305_open(
        message_key.span(), std::span<const std::uint8_t, p::nonce_size>(nonce), ciphertext, {});
    // An empty result means the tag did not match. An empty plaintext is a present value of size
    // zero and is returned normally.
    if (!plaintext)
        throw CipherError(Kind::unopenable, decryption_failed_text);
    return std::move(*plaintext);
}

}  // namespace lumora
