#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumora {

// A minisign public key: the key id that signatures name and the Ed25519 key.
struct MinisignPublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

// A minisign signature file: the signature of the file (over the file itself, or
// over its BLAKE2b-512 digest when prehashed) and the trusted comment, whose own
// signature covers the file's signature and the comment.
struct MinisignSignature {
    bool prehashed = false;
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> comment_signature{};
};

// Reads the standard base64 of a whole public-key file (its comment line and its
// key line). Throws lumora::Error saying what is wrong.
MinisignPublicKey parse_minisign_public_key(std::string_view base64_file);

// Reads the standard base64 of a whole signature file (four lines). Throws
// lumora::Error saying what is wrong.
MinisignSignature parse_minisign_signature(std::string_view base64_file);

// Checks the key id, the file's signature and the trusted comment's signature.
// Throws lumora::Error when any of them fails.
void verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                     std::span<const std::uint8_t> file);

}  // namespace lumora
