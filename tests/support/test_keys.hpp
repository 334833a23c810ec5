#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "app/identity.hpp"
#include "common/hex.hpp"

namespace lumora::testing {

using Bytes = std::vector<std::uint8_t>;
using SecretKey = std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES>;

inline Bytes from_hex(std::string_view text) {
    return hex_decode(text).value();
}

inline Bytes bytes_of(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// The libsodium secret key (seed and public key) of an identity with the given seed.
inline SecretKey secret_key_from_seed(std::string_view seed_hex) {
    const Bytes seed = from_hex(seed_hex);
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_key{};
    SecretKey secret_key{};
    crypto_sign_seed_keypair(public_key.data(), secret_key.data(), seed.data());
    return secret_key;
}

// The identity whose Ed25519 seed is the given hex text.
inline Identity identity_from_seed(std::string_view seed_hex) {
    const Bytes seed = from_hex(seed_hex);
    return Identity::from_seed(std::span<const std::uint8_t, 32>(seed.data(), 32));
}

// Seeds of RFC 8032 section 7.1, tests 1 to 3.
inline constexpr std::string_view seed_one =
    "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
inline constexpr std::string_view seed_two =
    "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb";
inline constexpr std::string_view seed_three =
    "c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7";

// Bob writes to the user (seed one); Carol is a third party.
inline const SecretKey bob = secret_key_from_seed(seed_two);
inline const SecretKey carol = secret_key_from_seed(seed_three);

}  // namespace lumora::testing
