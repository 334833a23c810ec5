#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace lumora {

// The user's long-term Ed25519 key pair, derived from a 32-byte seed. Copies
// are independent; every copy wipes its secret material when it goes away.
class Identity {
  public:
    static constexpr std::size_t seed_size = 32;
    using PublicKey = std::array<std::uint8_t, 32>;
    using Signature = std::array<std::uint8_t, 64>;

    // A seed from the operating system's random source.
    static Identity generate();
    static Identity from_seed(std::span<const std::uint8_t, seed_size> seed);

    Identity(const Identity& other) = default;
    Identity& operator=(const Identity& other) = default;
    // The moved-from identity is wiped.
    Identity(Identity&& other) noexcept;
    Identity& operator=(Identity&& other) noexcept;
    ~Identity();

    std::span<const std::uint8_t, seed_size> seed() const;
    const PublicKey& public_key() const { return public_key_; }
    // libsodium's 64-byte form of the signing key: the seed, then the public key.
    std::span<const std::uint8_t, 64> signing_key() const { return secret_key_; }

    std::string public_key_base58() const;
    std::string seed_base58() const;

    Signature sign(std::span<const std::uint8_t> message) const;

  private:
    Identity() = default;
    void wipe();

    std::array<std::uint8_t, 64> secret_key_{};
    PublicKey public_key_{};
};

}  // namespace lumora
