/*
 * Checks minisign verification of whole files through an open descriptor, in the prehashed and the
 * plain form. Each test signs known content with a test key, expects the check to pass, changes
 * the file through the same descriptor and expects an Error. The prehashed test also bounds the
 * memory used, with a sparse file so that its size costs no disk.
 */
#include "shell/minisign.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

#include "common/error.hpp"
#include "common/file_system.hpp"
#include "support/minisign_test_key.hpp"
#include "support/temp_dir.hpp"

namespace lumora {
namespace {

using testing::MinisignTestKey;

// On Linux ru_maxrss is in KiB and is a high-water mark: it never falls, so only its growth
// between two calls says anything.
long peak_resident_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A file of zeros with no blocks on disk.
FileDescriptor sparse_file(const std::string& path, off_t size) {
    FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    EXPECT_TRUE(fd.valid());
    EXPECT_EQ(::ftruncate(fd.get(), size), 0);
    return fd;
}

std::array<std::uint8_t, 64> digest_of_zeros(std::size_t size) {
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, 64);
    // Whole blocks of 1 MiB are hashed, so size must be a multiple of that: 192 MiB takes 192
    // rounds.
    const std::vector<std::uint8_t> zeros(std::size_t{1} << 20, 0);
    for (std::size_t done = 0; done < size; done += zeros.size())
        crypto_generichash_update(&state, zeros.data(), zeros.size());
    std::array<std::uint8_t, 64> digest{};
    crypto_generichash_final(&state, digest.data(), digest.size());
    return digest;
}

// A large update is checked without a copy of it in memory.
TEST(MinisignFile, ALargePrehashedFileIsCheckedInPieces) {
    constexpr std::size_t size = std::size_t{192} << 20;
    testing::TempDir folder;
    const FileDescriptor file = sparse_file(folder.file("update"), size);
    MinisignTestKey key;
    const auto signature = parse_minisign_signature(
        key.sign_digest(digest_of_zeros(size), {.file = "update", .version = "3.0.0"}));
    const auto public_key = parse_minisign_public_key(key.public_key_base64());

    // Taken after signing, so only growth during the check counts; the limit of 64 MiB is a third
    // of the file's size.
    const long before = peak_resident_kib();
    EXPECT_NO_THROW(verify_minisign_file(public_key, signature, file.get()));
    EXPECT_LT(peak_resident_kib() - before, 64 * 1024);

    // Changes one byte in the middle and keeps the size.
    ASSERT_EQ(::pwrite(file.get(), "x", 1, size / 2), 1);
    EXPECT_THROW(verify_minisign_file(public_key, signature, file.get()), Error);
}

TEST(MinisignFile, ThePlainFormIsCheckedOverTheWholeFileEvenAnEmptyOne) {
    testing::TempDir folder;
    MinisignTestKey key;
    const auto public_key = parse_minisign_public_key(key.public_key_base64());
    for (const std::string& content : {std::string(), std::string(70'000, 'p')}) {
        const std::string path = folder.file("plain");
        FileDescriptor fd = sparse_file(path, 0);
        // The write leaves the offset at the end of the file, so the check must start from the
        // beginning by itself.
        ASSERT_EQ(::write(fd.get(), content.data(), content.size()),
                  static_cast<ssize_t>(content.size()));
        const auto signature = parse_minisign_signature(
            key.sign(content, {.file = "plain", .version = "1.0.0"}, false));
        EXPECT_NO_THROW(verify_minisign_file(public_key, signature, fd.get())) << content.size();
        ASSERT_EQ(::write(fd.get(), "!", 1), 1);
        EXPECT_THROW(verify_minisign_file(public_key, signature, fd.get()), Error)
            << content.size();
    }
}

}  // namespace
}  // namespace lumora
