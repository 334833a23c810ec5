#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace lumora {

// The bytes as text when they are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF); otherwise throws lumora::Error naming the
// offset of the first bad sequence.
std::string utf8_text(std::span<const std::uint8_t> bytes);

}  // namespace lumora
