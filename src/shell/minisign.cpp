/*
 * Parses minisign keys and signatures and checks them with libsodium. Both parsers decode the
 * outer base64, split the text into lines, decode the binary line to an exact length and cut it at
 * fixed offsets. verify_minisign_file takes their results, checks the key id and comment first,
 * and only then reads the file, by digest or by mapping as the parsed prehashed flag says. A
 * failed check throws, so a verify function that returns has accepted its input.
 */
#include "shell/minisign.hpp"

#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "common/base64.hpp"
#include "common/error.hpp"
#include "common/file_system.hpp"
#include "shell/update_files.hpp"

namespace lumora {
namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";
// The decoded files are a few hundred bytes; a longer text is no key or signature.
constexpr std::size_t max_file_text = 4096;

std::string decode_file_text(std::string_view base64_file, const char* what) {
    // Base64 turns 3 bytes into 4 characters, so 4096 bytes take 5464 and the limit works out at
    // 5465. Checking before decoding avoids allocating for an oversized text.
    if (base64_file.size() > max_file_text * 4 / 3 + 4) {
        throw Error(std::string("The update ") + what + " is too long");
    }
    auto bytes = base64_decode(base64_file);
    if (!bytes) {
        throw Error(std::string("The update ") + what + " is not base64");
    }
    return std::string(bytes->begin(), bytes->end());
}

// The file's lines without their line ends ("\n" or "\r\n"); a last empty line is dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
    // The views point into the caller's text, which must outlive them. For example, "a\r\nb\n"
    // gives "a" and "b": after the last line end nothing is left, so the loop stops without adding
    // an empty line.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        // The last line had no line end, so there is nothing further to skip.
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Demands exactly `size` decoded bytes, which keeps the fixed offsets the parsers pass to take()
// within range.
std::vector<std::uint8_t> decode_line(std::string_view line, std::size_t size, const char* what) {
    auto bytes = base64_decode(line);
    if (!bytes || bytes->size() != size) {
        throw Error(std::string("The update ") + what + " is malformed");
    }
    return *bytes;
}

// Does not check the length itself: offset + N must not exceed the size of `bytes`. For the key,
// take<32> at offset 10 ends at 42, the length decode_line has enforced.
template <std::size_t N>
std::array<std::uint8_t, N> take(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::array<std::uint8_t, N> out{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), N, out.begin());
    return out;
}

void require_sodium() {
    // sodium_init returns 1 when the library is already initialised, so calling this before every
    // check is fine and only a negative result is a failure.
    if (sodium_init() < 0) {
        throw Error("libsodium could not be initialised");
    }
}

// Reads the whole file from its start in pieces into the BLAKE2b-512 state.
bool prehashed_signature_matches(const MinisignPublicKey& key, const MinisignSignature& signature,
                                 int fd) {
    crypto_generichash_state state;
    // No key, and a 64-byte output. The length is part of the BLAKE2b parameters, so it must be
    // the same here and in the final call.
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    read_in_pieces(fd, [&](std::span<const std::uint8_t> piece) {
        crypto_generichash_update(&state, piece.data(), piece.size());
    });
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash_final(&state, digest.data(), digest.size());
    // The 64-byte digest is itself the signed message. libsodium answers 0 for a match.
    return crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(),
                                       key.key.data()) == 0;
}

// A read-only mapping of a whole file, unmapped when it goes.
class FileMapping {
  public:
    FileMapping(int fd, std::size_t size) : size_(size) {
        data_ = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        // Throwing from the constructor means the destructor does not run, so munmap never gets
        // MAP_FAILED.
        if (data_ == MAP_FAILED) {
            throw_os_error(errno);
        }
    }
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;
    ~FileMapping() { ::munmap(data_, size_); }

    const std::uint8_t* bytes() const { return static_cast<const std::uint8_t*>(data_); }

  private:
    void* data_;
    std::size_t size_;
};

// The plain form signs the file's bytes in one piece: they are read through a
// mapping, which the kernel pages in and out as the check goes.
bool plain_signature_matches(const MinisignPublicKey& key, const MinisignSignature& signature,
                             int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        throw_os_error(errno);
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    // mmap refuses a length of zero, so an empty file is checked as an empty message, with a valid
    // pointer and length 0.
    if (size == 0) {
        const std::uint8_t nothing = 0;
        return crypto_sign_verify_detached(signature.signature.data(), &nothing, 0,
                                           key.key.data()) == 0;
    }
    const FileMapping mapping(fd, size);
    return crypto_sign_verify_detached(signature.signature.data(), mapping.bytes(), size,
                                       key.key.data()) == 0;
}

}  // namespace

MinisignPublicKey parse_minisign_public_key(std::string_view base64_file) {
    auto text = decode_file_text(base64_file, "key");
    auto lines = lines_of(text);
    if (lines.size() != 2 || !lines[0].starts_with(untrusted_prefix)) {
        throw Error("The update key is malformed");
    }
    // The 42 bytes are a 2-byte algorithm tag, the key id at offset 2 and the key at offset 10.
    auto bytes = decode_line(lines[1], 2 + 8 + 32, "key");
    if (bytes[0] != 'E' || bytes[1] != 'd') {
        throw Error("The update key is not an Ed25519 key");
    }
    return {.key_id = take<8>(bytes, 2), .key = take<32>(bytes, 10)};
}

MinisignSignature parse_minisign_signature(std::string_view base64_file) {
    auto text = decode_file_text(base64_file, "signature");
    auto lines = lines_of(text);
    // In order: untrusted comment, file signature, trusted comment, and the signature over that
    // comment.
    if (lines.size() != 4 || !lines[0].starts_with(untrusted_prefix) ||
        !lines[2].starts_with(trusted_prefix)) {
        throw Error("The update signature is malformed");
    }
    auto bytes = decode_line(lines[1], 2 + 8 + 64, "signature");
    bool prehashed = false;
    // The case of the second letter picks the form: "ED" is prehashed, "Ed" is plain, and other
    // tags are refused.
    if (bytes[0] == 'E' && bytes[1] == 'D') {
        prehashed = true;
    } else if (bytes[0] != 'E' || bytes[1] != 'd') {
        throw Error("The update signature uses an unknown algorithm");
    }
    // The prefix is not part of what was signed, so only the text after it is kept for the check.
    auto comment = lines[2].substr(trusted_prefix.size());
    return {.prehashed = prehashed,
            .key_id = take<8>(bytes, 2),
            .signature = take<64>(bytes, 10),
            .trusted_comment = std::string(comment),
            .comment_signature = take<64>(decode_line(lines[3], 64, "signature"), 0)};
}

void verify_minisign_comment(const MinisignPublicKey& key, const MinisignSignature& signature) {
    require_sodium();
    // The id only names the key and gives a clearer error for a wrong one; the proof is the
    // signature check below.
    if (signature.key_id != key.key_id) {
        throw Error("The update is signed by another key");
    }
    // The signed message is the 64 signature bytes followed directly by the comment text. This
    // ties the comment to one file signature: moved to another, it no longer verifies.
    std::vector<std::uint8_t> comment_message(signature.signature.begin(),
                                              signature.signature.end());
    comment_message.insert(comment_message.end(), signature.trusted_comment.begin(),
                           signature.trusted_comment.end());
    if (crypto_sign_verify_detached(signature.comment_signature.data(), comment_message.data(),
                                    comment_message.size(), key.key.data()) != 0) {
        throw Error("The update signature's trusted comment is forged");
    }
}

void verify_minisign_file(const MinisignPublicKey& key, const MinisignSignature& signature,
                          int fd) {
    // Done first because it is cheap: a wrong key or altered comment is refused before a possibly
    // large file is read.
    verify_minisign_comment(key, signature);
    const bool matches = signature.prehashed ? prehashed_signature_matches(key, signature, fd)
                                             : plain_signature_matches(key, signature, fd);
    if (!matches) {
        throw Error("The update's signature does not match the file");
    }
}

}  // namespace lumora
