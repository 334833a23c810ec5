#pragma once

#include <optional>
#include <string>

#include "app/environment.hpp"
#include "app/identity.hpp"
#include "app/key_ring.hpp"

namespace lumora {

inline constexpr const char* identity_key_service = "lumora";
inline constexpr const char* identity_key_user = "identity";

// Keeps the identity's seed, as base58 text, in the key ring and in key.dat.
// Succeeds when either store took it; otherwise throws lumora::Error "Cannot
// save key: {}" with the file system's message.
void save_identity_key(KeyRing& key_ring, const Environment& environment, const Identity& identity);

// The identity whose seed the key ring holds (decoded as stored), else the one
// in key.dat (trimmed of white space); nothing when neither gives a 32-byte seed.
// A seed found only in key.dat stays there.
std::optional<Identity> load_stored_identity(KeyRing& key_ring, const Environment& environment);

// Replaces the file with exactly `text`: a new owner-only file in the same
// folder, flushed, then renamed over the old one, so a failed write leaves the
// previous copy whole. Throws lumora::Error with the operating system's message.
void write_key_file(const std::string& path, const std::string& text);

}  // namespace lumora
