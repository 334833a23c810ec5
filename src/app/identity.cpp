/*
 * Makes Ed25519 identities through libsodium and signs with them. A random or a given seed ends in
 * from_seed, which fills the secret array and the public key; the seed, its base58 text and
 * signatures are all read from that one array. Moves copy the arrays and then wipe the source.
 */
#include "app/identity.hpp"

#include <sodium.h>

#include "common/base58.hpp"
#include "common/error.hpp"
#include "common/secret.hpp"

namespace lumora {
namespace {

// sodium_init returns 1 when the library is already set up, so repeated calls pass.
void ensure_sodium() {
    if (sodium_init() < 0)
        throw Error("libsodium cannot be initialised");
}

}  // namespace

Identity Identity::generate() {
    ensure_sodium();
    std::array<std::uint8_t, seed_size> seed;
    randombytes_buf(seed.data(), seed.size());
    Identity identity = from_seed(seed);
    secure_wipe(seed.data(), seed.size());
    return identity;
}

Identity Identity::from_seed(std::span<const std::uint8_t, seed_size> seed) {
    ensure_sodium();
    Identity identity;
    // Cannot fail for a 32-byte seed.
    crypto_sign_seed_keypair(identity.public_key_.data(), identity.secret_key_.data(), seed.data());
    return identity;
}

Identity::Identity(Identity&& other) noexcept
    : secret_key_(other.secret_key_), public_key_(other.public_key_) {
    other.wipe();
}

Identity& Identity::operator=(Identity&& other) noexcept {
    if (this != &other) {
        secret_key_ = other.secret_key_;
        public_key_ = other.public_key_;
        other.wipe();
    }
    return *this;
}

Identity::~Identity() {
    wipe();
}

// The public key stays, so a moved-from identity still reports it.
void Identity::wipe() {
    secure_wipe(secret_key_.data(), secret_key_.size());
}

// A view into this object, valid while the identity lives and is not moved from.
std::span<const std::uint8_t, Identity::seed_size> Identity::seed() const {
    return std::span<const std::uint8_t, seed_size>(secret_key_.data(), seed_size);
}

std::string Identity::public_key_base58() const {
    return base58_encode(public_key_);
}

std::string Identity::seed_base58() const {
    return base58_encode(seed());
}

Identity::Signature Identity::sign(std::span<const std::uint8_t> message) const {
    Signature signature;
    // The length pointer may be null because a detached signature has a fixed 64 bytes.
    crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(),
                         secret_key_.data());
    return signature;
}

}  // namespace lumora
