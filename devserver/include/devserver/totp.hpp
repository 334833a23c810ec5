#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::devserver {

// RFC 4648 base32 without padding, the form authenticator apps expect for TOTP secrets.
std::string base32_encode(std::span<const std::uint8_t> bytes);
// Accepts upper and lower case and trailing '=' padding; nothing on any other character.
std::optional<std::vector<std::uint8_t>> base32_decode(std::string_view text);

// RFC 6238 with HMAC-SHA1, 30-second steps and 6 digits.
std::string totp_code(std::span<const std::uint8_t> secret, std::int64_t unix_time);

// The time step the code belongs to, when it matches the step of the given time or one
// step either side (for a client whose clock is slightly off).
std::optional<std::int64_t> totp_step_of(std::span<const std::uint8_t> secret,
                                         std::string_view code, std::int64_t unix_time);

}  // namespace lumora::devserver
