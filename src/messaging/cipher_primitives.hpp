#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Thin typed wrappers over the audited primitives the message cipher is built from
// (libsodium, and OpenSSL for HKDF). Secrets are written into caller-owned buffers
// so the caller decides how they are wiped.
namespace lumora::primitives {

inline constexpr std::size_t key_size = 32;
inline constexpr std::size_t ed25519_secret_key_size = 64;
inline constexpr std::size_t signature_size = 64;
inline constexpr std::size_t nonce_size = 12;
inline constexpr std::size_t tag_size = 16;

using Bytes = std::vector<std::uint8_t>;
using ConstKey = std::span<const std::uint8_t, key_size>;
using KeyOut = std::span<std::uint8_t, key_size>;
// libsodium's Ed25519 secret key: the 32-byte seed followed by the public key.
using Ed25519SecretKey = std::span<const std::uint8_t, ed25519_secret_key_size>;

// Makes libsodium pick its fastest implementations; safe to call from any thread, any
// number of times.
void initialise();

// The Montgomery u-coordinate of an Ed25519 public key. False when libsodium refuses
// the key: not a point, of small order, or outside the prime-order group.
[[nodiscard]] bool ed25519_public_to_x25519(ConstKey ed25519_public, KeyOut x25519_public);
// The clamped first half of SHA-512 of the seed: the Ed25519 secret scalar.
void ed25519_secret_to_x25519(Ed25519SecretKey ed25519_secret, KeyOut x25519_secret);
// Whether the bytes encode a point of the prime-order group that is not of small order.
bool ed25519_is_valid_point(ConstKey ed25519_public);

void x25519_public(ConstKey secret, KeyOut public_key);
// False when the result is all zeros (the peer's point was of small order).
[[nodiscard]] bool x25519(ConstKey secret, ConstKey peer_public, KeyOut shared);

// RFC 5869 extract-and-expand; nothing on success, else OpenSSL's description.
std::optional<std::string> hkdf_sha256(std::span<const std::uint8_t> input_key,
                                       std::span<const std::uint8_t> salt,
                                       std::span<const std::uint8_t> info,
                                       std::span<std::uint8_t> output);

// RFC 8439 AEAD; the result is the ciphertext followed by the 16-byte tag.
Bytes chacha20poly1305_seal(ConstKey key, std::span<const std::uint8_t, nonce_size> nonce,
                            std::span<const std::uint8_t> plaintext,
                            std::span<const std::uint8_t> associated_data);
// Nothing when the tag does not match (or the input is shorter than a tag).
std::optional<Bytes> chacha20poly1305_open(ConstKey key,
                                           std::span<const std::uint8_t, nonce_size> nonce,
                                           std::span<const std::uint8_t> sealed,
                                           std::span<const std::uint8_t> associated_data);

// RFC 8032 deterministic signatures.
std::array<std::uint8_t, signature_size> ed25519_sign(Ed25519SecretKey secret_key,
                                                      std::span<const std::uint8_t> message);
bool ed25519_verify(ConstKey public_key, std::span<const std::uint8_t, signature_size> signature,
                    std::span<const std::uint8_t> message);

}  // namespace lumora::primitives
