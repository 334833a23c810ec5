/*
 * Wipes memory through libsodium's sodium_memzero, which is built to survive optimization.
 */
#include "common/secret.hpp"

#include <sodium.h>

namespace lumora {

void secure_wipe(void* data, std::size_t size) {
    sodium_memzero(data, size);
}

}  // namespace lumora
