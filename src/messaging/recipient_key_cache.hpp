#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "messaging/cipher_primitives.hpp"

namespace lumora {

// The X25519 form of recipients' Ed25519 keys, as
// primitives::ed25519_public_to_x25519 computes it. The conversion checks the
// point lies in the prime-order group, which costs more than the rest of a
// short seal; a user writes to few people, so their forms are kept. Only keys
// that convert are kept (they are public). Safe from any thread.
namespace recipient_key_cache {

using X25519Key = std::array<std::uint8_t, primitives::key_size>;

// The key's X25519 form; absent when the key is refused.
std::optional<X25519Key> x25519_of(primitives::ConstKey ed25519_public);

}  // namespace recipient_key_cache
}  // namespace lumora
