#pragma once

#include <cstdio>
#include <cstdlib>

namespace lumora::fuzzing {

// A property the target holds for every input; a broken one is a crash the
// fuzzer keeps, with its input.
inline void require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "fuzz property broken: %s\n", property);
        std::abort();
    }
}

}  // namespace lumora::fuzzing
