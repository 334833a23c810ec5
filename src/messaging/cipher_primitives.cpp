/*
 * Wraps one libsodium call per operation for key conversion, key agreement, sealing and signing,
 * and uses OpenSSL's EVP_KDF interface for HKDF. The functions share no state of their own. Spans
 * of fixed extent settle key, nonce and signature lengths at compile time, so only messages, salts
 * and similar input vary in length at run time. None of the functions calls initialise() itself,
 * and libsodium expects sodium_init() to have run before its other functions are used.
 */
#include "messaging/cipher_primitives.hpp"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <sodium.h>

#include <array>
#include <memory>

namespace lumora::primitives {
namespace {

// One deleter serves both handle types: the pointer type picks the overload, so each early return
// in hkdf_sha256 frees whatever was created up to then.
struct KdfDeleter {
    void operator()(EVP_KDF* kdf) const { EVP_KDF_free(kdf); }
    void operator()(EVP_KDF_CTX* context) const { EVP_KDF_CTX_free(context); }
};

std::string openssl_error_text() {
    // Takes the oldest entry of this thread's error queue and drops the rest, so that a later
    // failure does not report a leftover from this one.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return "unknown error";
    std::array<char, 256> text{};
    ERR_error_string_n(code, text.data(), text.size());
    return text.data();
}

// OSSL_PARAM takes non-const pointers even for inputs it only reads.
void* mutable_bytes(std::span<const std::uint8_t> bytes) {
    return const_cast<std::uint8_t*>(bytes.data());
}

}  // namespace

void initialise() {
    // Thread-safe and idempotent; the result only says whether it ran before.
    [[maybe_unused]] static const int once = sodium_init();
}

bool ed25519_public_to_x25519(ConstKey ed25519_public, KeyOut x25519_public) {
    return crypto_sign_ed25519_pk_to_curve25519(x25519_public.data(), ed25519_public.data()) == 0;
}

void ed25519_secret_to_x25519(Ed25519SecretKey ed25519_secret, KeyOut x25519_secret) {
    // Only fails on a null argument.
    crypto_sign_ed25519_sk_to_curve25519(x25519_secret.data(), ed25519_secret.data());
}

bool ed25519_is_valid_point(ConstKey ed25519_public) {
    return crypto_core_ed25519_is_valid_point(ed25519_public.data()) == 1;
}

void x25519_public(ConstKey secret, KeyOut public_key) {
    crypto_scalarmult_base(public_key.data(), secret.data());
}

bool x25519(ConstKey secret, ConstKey peer_public, KeyOut shared) {
    return crypto_scalarmult(shared.data(), secret.data(), peer_public.data()) == 0;
}

std::optional<std::string> hkdf_sha256(std::span<const std::uint8_t> input_key,
                                       std::span<const std::uint8_t> salt,
                                       std::span<const std::uint8_t> info,
                                       std::span<std::uint8_t> output) {
    std::unique_ptr<EVP_KDF, KdfDeleter> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    if (!kdf)
        return openssl_error_text();
    std::unique_ptr<EVP_KDF_CTX, KdfDeleter> context(EVP_KDF_CTX_new(kdf.get()));
    if (!context)
        return openssl_error_text();

    // A writable array because the parameter constructor takes a non-const char pointer; the
    // length 0 passed with it makes OpenSSL measure the string itself.
    char digest[] = "SHA256";
    // These entries hold pointers and not copies, so the key, salt and info must stay alive until
    // the derivation returns. The end marker is required, since OpenSSL reads the array until it
    // meets it.
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, mutable_bytes(input_key),
                                          input_key.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, mutable_bytes(salt), salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, mutable_bytes(info), info.size()),
        OSSL_PARAM_construct_end(),
    };
    // The size of the output span is the length requested. HKDF yields at most 255 hash blocks,
    // which for SHA-256 is 255 * 32 = 8160 bytes; a longer request fails here.
    if (EVP_KDF_derive(context.get(), output.data(), output.size(), params) != 1) {
        return openssl_error_text();
    }
    return std::nullopt;
}

Bytes chacha20poly1305_seal(ConstKey key, std::span<const std::uint8_t, nonce_size> nonce,
                            std::span<const std::uint8_t> plaintext,
                            std::span<const std::uint8_t> associated_data) {
    Bytes sealed(plaintext.size() + tag_size);
    unsigned long long sealed_size = 0;
    // The null argument is the secret nonce, which this construction does not use. The caller
    // supplies the public nonce and must not repeat it under the same key, because two messages
    // sealed with the same pair reveal the XOR of their plaintexts. A 100-byte plaintext gives 116
    // sealed bytes.
    crypto_aead_chacha20poly1305_ietf_encrypt(
        sealed.data(), &sealed_size, plaintext.data(), plaintext.size(), associated_data.data(),
        associated_data.size(), nullptr, nonce.data(), key.data());
    sealed.resize(sealed_size);
    return sealed;
}

std::optional<Bytes> chacha20poly1305_open(ConstKey key,
                                           std::span<const std::uint8_t, nonce_size> nonce,
                                           std::span<const std::uint8_t> sealed,
                                           std::span<const std::uint8_t> associated_data) {
    // Without this test the subtraction below would wrap around to a huge size. Exactly 16 bytes
    // are accepted: that is the sealed form of an empty plaintext, which opens to an empty vector
    // and not to nullopt.
    if (sealed.size() < tag_size)
        return std::nullopt;
    Bytes plaintext(sealed.size() - tag_size);
    unsigned long long plaintext_size = 0;
    // A wrong key, nonce, associated data or sealed byte all end in the same nullopt, so the
    // caller cannot tell which of them differed.
    if (crypto_aead_chacha20poly1305_ietf_decrypt(
            plaintext.data(), &plaintext_size, nullptr, sealed.data(), sealed.size(),
            associated_data.data(), associated_data.size(), nonce.data(), key.data()) != 0) {
        return std::nullopt;
    }
    plaintext.resize(plaintext_size);
    return plaintext;
}

std::array<std::uint8_t, signature_size> ed25519_sign(Ed25519SecretKey secret_key,
                                                      std::span<const std::uint8_t> message) {
    std::array<std::uint8_t, signature_size> signature{};
    // The null argument is the optional length output, not needed because an Ed25519 signature
    // always fills all 64 bytes.
    crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(),
                         secret_key.data());
    return signature;
}

bool ed25519_verify(ConstKey public_key, std::span<const std::uint8_t, signature_size> signature,
                    std::span<const std::uint8_t> message) {
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                       public_key.data()) == 0;
}

}  // namespace lumora::primitives
