#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumora {

// The one UTF-8 check of the program: well-formed as RFC 3629 defines it (no overlong
// forms, no surrogates, nothing above U+10FFFF). A NUL byte is a character like any other.
bool is_valid_utf8(std::string_view text);

// The bytes as text when they are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF); otherwise throws lumora::Error naming the
// offset of the first bad sequence.
std::string utf8_text(std::span<const std::uint8_t> bytes);

// The longest prefix of at most `limit` bytes that ends on a character boundary.
std::string_view utf8_prefix(std::string_view text, std::size_t limit);

}  // namespace lumora
