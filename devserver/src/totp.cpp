/*
 * Computes and checks six-digit time-based codes over HMAC-SHA1, and turns secrets into base32
 * text and back. A time is divided into 30-second steps, and code_for_step makes the code of one
 * step; totp_code and totp_step_of both go through it, so they agree on every code. Nothing is
 * remembered between calls: a caller that wants to refuse a code used twice has to keep the step
 * that totp_step_of returns.
 */
#include "devserver/totp.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <stdexcept>

namespace lumora::devserver {
namespace {

constexpr char base32_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr std::int64_t step_seconds = 30;

int base32_value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a';
    if (c >= '2' && c <= '7')
        return c - '2' + 26;
    return -1;
}

std::string code_for_step(std::span<const std::uint8_t> secret, std::int64_t step) {
    std::array<std::uint8_t, 8> counter{};
    // The step is hashed as eight bytes, highest first, so the loop fills from the back: step 1
    // becomes seven zero bytes and a 1.
    for (int i = 7; i >= 0; --i) {
        counter[i] = static_cast<std::uint8_t>(step & 0xff);
        step >>= 8;
    }
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
    unsigned int digest_length = 0;
    if (HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()), counter.data(),
             counter.size(), digest.data(), &digest_length) == nullptr) {
        throw std::runtime_error("HMAC-SHA1 failed");
    }
    // The digest's last four bits pick where to read, 0 to 15. A SHA-1 digest has 20 bytes, so the
    // four bytes read end at index 18 at the latest. The mask on the first one drops the top bit
    // and leaves a 31-bit number.
    const unsigned offset = digest[digest_length - 1] & 0x0f;
    const std::uint32_t binary =
        (std::uint32_t{digest[offset]} & 0x7f) << 24 | std::uint32_t{digest[offset + 1]} << 16 |
        std::uint32_t{digest[offset + 2]} << 8 | std::uint32_t{digest[offset + 3]};
    // The number's text loses leading zeros, which the next line puts back: 5924 becomes "005924".
    std::string code = std::to_string(binary % 1'000'000);
    return std::string(6 - code.size(), '0') + code;
}

}  // namespace

std::string base32_encode(std::span<const std::uint8_t> bytes) {
    std::string text;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (std::uint8_t byte : bytes) {
        buffer = (buffer << 8) | byte;
        bits += 8;
        while (bits >= 5) {
            text.push_back(base32_alphabet[(buffer >> (bits - 5)) & 0x1f]);
            bits -= 5;
        }
    }
    // Leftover bits are filled up with zeros on the right, and no '=' is written: the single byte
    // 0xff gives 31 and 28, so "74".
    if (bits > 0)
        text.push_back(base32_alphabet[(buffer << (5 - bits)) & 0x1f]);
    return text;
}

// Accepts both letter cases and drops '=' at the end only; another character outside the alphabet,
// a space included, refuses the whole text. Fewer than eight bits left at the end are dropped, so
// "74" gives back just 0xff. Empty text yields an empty vector, not nullopt.
std::optional<std::vector<std::uint8_t>> base32_decode(std::string_view text) {
    while (!text.empty() && text.back() == '=')
        text.remove_suffix(1);
    std::vector<std::uint8_t> bytes;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        const int value = base32_value(c);
        if (value < 0)
            return std::nullopt;
        buffer = (buffer << 5) | static_cast<std::uint32_t>(value);
        bits += 5;
        if (bits >= 8) {
            bytes.push_back(static_cast<std::uint8_t>((buffer >> (bits - 8)) & 0xff));
            bits -= 8;
        }
    }
    return bytes;
}

std::string totp_code(std::span<const std::uint8_t> secret, std::int64_t unix_time) {
    return code_for_step(secret, unix_time / step_seconds);
}

std::optional<std::int64_t> totp_step_of(std::span<const std::uint8_t> secret,
                                         std::string_view code, std::int64_t unix_time) {
    const std::int64_t step = unix_time / step_seconds;
    // The neighbouring steps count too, which tolerates clocks that differ a little: at time 59
    // the step is 1, and the codes of steps 0, 1 and 2 pass.
    for (std::int64_t candidate = step - 1; candidate <= step + 1; ++candidate) {
        if (candidate >= 0 && code_for_step(secret, candidate) == code)
            return candidate;
    }
    return std::nullopt;
}

}  // namespace lumora::devserver
