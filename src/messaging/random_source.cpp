/*
 * Draws bytes from libsodium's generator through one stateless object, built on the first call and
 * shared by callers.
 */
#include "messaging/random_source.hpp"

#include <sodium.h>

namespace lumora {
namespace {

class SodiumRandom final : public RandomSource {
  public:
    void fill(std::span<std::uint8_t> out) override { randombytes_buf(out.data(), out.size()); }
};

}  // namespace

RandomSource& system_random() {
    static SodiumRandom source;
    return source;
}

}  // namespace lumora
