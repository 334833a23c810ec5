#pragma once

#include <chrono>
#include <cstdint>

namespace lumora {

// The current time in whole Unix seconds (UTC), as stored in the database and envelopes.
inline std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace lumora
