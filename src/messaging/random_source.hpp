#pragma once

#include <cstdint>
#include <span>

namespace lumora {

// Where the cipher draws ephemeral keys and nonces; tests substitute fixed bytes.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    virtual void fill(std::span<std::uint8_t> out) = 0;
};

// The operating system's secure source, through libsodium.
RandomSource& system_random();

}  // namespace lumora
