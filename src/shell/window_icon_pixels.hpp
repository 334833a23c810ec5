#pragma once

#include <cstdint>
#include <span>

namespace lumora {

// The application icon drawn at build time: `size` × `size` pixels, four bytes
// each (red, green, blue, alpha, not premultiplied), row after row.
struct WindowIconPixels {
    int size;
    std::span<const std::uint8_t> rgba;
};

WindowIconPixels window_icon_pixels();

}  // namespace lumora
