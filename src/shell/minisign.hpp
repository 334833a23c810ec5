#pragma once

#include <array>
#include <cstdint>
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

// Checks the key id and the trusted comment's signature, which needs no file: what
// the comment says is then the signer's word. Throws lumora::Error when either fails.
void verify_minisign_comment(const MinisignPublicKey& key, const MinisignSignature& signature);

// Checks the comment as above and the signature of the open file, read from its
// start to its end. A prehashed signature is checked over the file read in pieces;
// the plain form signs the bytes themselves and is checked over a read-only mapping
// of the file. Neither holds a copy of the file in memory. Throws lumora::Error.
void verify_minisign_file(const MinisignPublicKey& key, const MinisignSignature& signature, int fd);

}  // namespace lumora
