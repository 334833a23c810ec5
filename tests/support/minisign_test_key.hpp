#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/base64.hpp"
#include "common/hex.hpp"

namespace lumora::testing {

// A minisign key pair made for one test: the public key in the form the build is
// configured with, and signature files over any bytes in the form a manifest carries.
class MinisignTestKey {
  public:
    MinisignTestKey() {
        if (sodium_init() < 0) {
            throw std::runtime_error("libsodium could not be initialised");
        }
        crypto_sign_keypair(public_key_.data(), secret_key_.data());
        randombytes_buf(key_id_.data(), key_id_.size());
    }

    // The pair a fixed seed makes: the key a build was given to trust.
    MinisignTestKey(std::string_view seed, const std::array<std::uint8_t, 8>& key_id)
        : key_id_(key_id) {
        if (sodium_init() < 0 || seed.size() != crypto_sign_SEEDBYTES) {
            throw std::runtime_error("a signing seed has 32 bytes");
        }
        crypto_sign_seed_keypair(public_key_.data(), secret_key_.data(),
                                 reinterpret_cast<const std::uint8_t*>(seed.data()));
    }

    // Base64 of the whole public-key file, comment line and key line.
    std::string public_key_base64() const {
        std::string key_line = key_bytes("Ed", public_key_);
        std::string file = "untrusted comment: minisign public key: " + hex_encode(key_id_) + "\n" +
                           key_line + "\n";
        return encode(file);
    }

    // What a release's signature says it signs, as tab-separated `key:value`
    // fields of its trusted comment.
    struct Release {
        std::string file = "Lumora.AppImage";
        std::string version;

        std::string trusted_comment() const {
            return "timestamp:1700000000\tfile:" + file + "\tversion:" + version;
        }
    };

    // Base64 of a whole signature file over `file` naming the release: the plain
    // form signs the bytes, the pre-hashed one their BLAKE2b-512 digest.
    std::string sign(std::string_view file, const Release& release, bool prehashed = true) const {
        return sign_with_comment(file, release.trusted_comment(), prehashed);
    }

    // The same with any trusted comment.
    std::string sign_with_comment(std::string_view file, const std::string& trusted_comment,
                                  bool prehashed = true) const {
        std::array<std::uint8_t, 64> digest{};
        std::span<const std::uint8_t> message(reinterpret_cast<const std::uint8_t*>(file.data()),
                                              file.size());
        if (prehashed) {
            crypto_generichash(digest.data(), digest.size(), message.data(), message.size(),
                               nullptr, 0);
            message = digest;
        }
        return signature_file(message, trusted_comment, prehashed);
    }

    // A pre-hashed signature over the BLAKE2b-512 digest of a file too large to
    // hold, computed by the caller.
    std::string sign_digest(std::span<const std::uint8_t, 64> digest,
                            const Release& release) const {
        return signature_file(digest, release.trusted_comment(), true);
    }

  private:
    std::string signature_file(std::span<const std::uint8_t> message,
                               const std::string& trusted_comment, bool prehashed) const {
        std::array<std::uint8_t, 64> signature{};
        crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(),
                             secret_key_.data());
        std::string comment_message(signature.begin(), signature.end());
        comment_message += trusted_comment;
        std::array<std::uint8_t, 64> comment_signature{};
        crypto_sign_detached(comment_signature.data(), nullptr,
                             reinterpret_cast<const std::uint8_t*>(comment_message.data()),
                             comment_message.size(), secret_key_.data());
        return encode("untrusted comment: signature from minisign secret key\n" +
                      key_bytes(prehashed ? "ED" : "Ed", signature) + "\ntrusted comment: " +
                      trusted_comment + "\n" + base64_encode(comment_signature) + "\n");
    }

    template <std::size_t N>
    std::string key_bytes(const char* algorithm, const std::array<std::uint8_t, N>& body) const {
        std::string bytes(algorithm, 2);
        bytes.append(key_id_.begin(), key_id_.end());
        bytes.append(body.begin(), body.end());
        return encode(bytes);
    }

    static std::string encode(std::string_view text) {
        return base64_encode({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    }

    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_key_{};
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key_{};
    std::array<std::uint8_t, 8> key_id_{};
};

}  // namespace lumora::testing
