#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/secret.hpp"

namespace lumora {

// A fixed-size buffer for key material, wiped when it goes out of scope on every path.
template <std::size_t Size>
class SecretBytes {
  public:
    SecretBytes() = default;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    ~SecretBytes() { secure_wipe(bytes_.data(), bytes_.size()); }

    std::span<std::uint8_t, Size> span() { return bytes_; }
    std::span<const std::uint8_t, Size> span() const { return bytes_; }

  private:
    std::array<std::uint8_t, Size> bytes_{};
};

}  // namespace lumora
