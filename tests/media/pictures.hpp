#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "common/file_system.hpp"

namespace lumora::testing {

// Everything a reader's end gives until the writer ends it: one picture.
inline std::string read_to_end(const FileDescriptor& reader) {
    std::string text;
    char chunk[4096];
    ssize_t n = 0;
    while ((n = ::read(reader.get(), chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<std::size_t>(n));
    return text;
}

// Width and height from a JPEG file's start-of-frame segment; {0, 0} when there
// is none.
inline std::pair<int, int> jpeg_size(const std::string& jpeg) {
    auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(jpeg[at]); };
    std::size_t at = 2;  // after the start of image
    while (at + 9 <= jpeg.size() && byte(at) == 0xff) {
        const std::uint8_t marker = byte(at + 1);
        if (marker >= 0xc0 && marker <= 0xc3)
            return {byte(at + 7) << 8 | byte(at + 8), byte(at + 5) << 8 | byte(at + 6)};
        at += 2 + (static_cast<std::size_t>(byte(at + 2)) << 8 | byte(at + 3));
    }
    return {0, 0};
}

}  // namespace lumora::testing
