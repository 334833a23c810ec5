/*
 * Saves and loads an identity's seed through its two stores, a key ring and the file
 * Lumora/key.dat under HOME. The tests work in temporary folders with in-memory key rings that can
 * be told to refuse reads or writes, so each store can be broken alone. Saving writes to both and
 * needs one to succeed; loading asks the ring first and falls back to the file.
 */
#include "app/key_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/data_paths.hpp"
#include "app/memory_key_ring.hpp"
#include "common/base58.hpp"
#include "common/file_system.hpp"
#include "support/file_text.hpp"
#include "support/temp_dir.hpp"

namespace lumora {
namespace {

namespace fs = std::filesystem;

using testing::read_file;

// Masks off the file type and leaves the permission bits. The zeroed struct makes a failed stat
// read as mode 0, which no check here expects.
unsigned mode_of(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// A base58 seed text of the given length in bytes.
std::string seed_text(std::size_t length, std::uint8_t fill = 7) {
    return base58_encode(std::vector<std::uint8_t>(length, fill));
}

class KeyStoreTest : public ::testing::Test {
  protected:
    testing::TempDir dir;
    FixedEnvironment environment{{{"HOME", dir.path().string()}}};
    MemoryKeyRing ring;
    std::string key_file = dir.file("Lumora/key.dat");
    Identity identity = Identity::generate();
};

TEST_F(KeyStoreTest, SavesTheSeedTextInBothStores) {
    save_identity_key(ring, environment, identity);
    EXPECT_EQ(ring.entry("lumora", "identity"), identity.seed_base58());
    EXPECT_EQ(read_file(key_file), identity.seed_base58());
    EXPECT_EQ(mode_of(key_file), 0600u);
}

TEST_F(KeyStoreTest, RewritesAnExistingKeyFileWholeAndOwnerOnly) {
    fs::create_directories(dir.file("Lumora"));
    // Much longer than a seed text, which takes at most 44 characters for 32 bytes, so leftovers
    // of the old content would show.
    std::ofstream(key_file) << std::string(200, 'x');
    ::chmod(key_file.c_str(), 0644);
    save_identity_key(ring, environment, identity);
    EXPECT_EQ(read_file(key_file), identity.seed_base58());
    EXPECT_EQ(mode_of(key_file), 0600u);
    // key.dat is the only entry left, so no temporary file stays beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("Lumora")), fs::directory_iterator()),
              1);
}

TEST_F(KeyStoreTest, EitherStoreAloneIsEnough) {
    MemoryKeyRing refusing;
    refusing.fail_stores("no Secret Service");
    save_identity_key(refusing, environment, identity);
    EXPECT_EQ(read_file(key_file), identity.seed_base58());

    // A file where the Lumora folder should be: key.dat cannot be written.
    testing::TempDir other;
    std::ofstream(other.file("Lumora")) << "not a folder";
    FixedEnvironment blocked{{{"HOME", other.path().string()}}};
    save_identity_key(ring, blocked, identity);
    EXPECT_EQ(ring.entry("lumora", "identity"), identity.seed_base58());

    try {
        save_identity_key(refusing, blocked, identity);
        FAIL() << "saved with neither store";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Cannot save key: ", 0), 0u) << error.what();
    }
}

TEST_F(KeyStoreTest, RestoresFromTheKeyRingFirstThenFromTheKeyFile) {
    auto other = Identity::generate();
    save_identity_key(ring, environment, identity);
    // The two stores hold different seeds, so the public key tells which one answered.
    write_key_file(key_file_path(environment), other.seed_base58());
    EXPECT_EQ(load_stored_identity(ring, environment)->public_key(), identity.public_key());

    MemoryKeyRing empty;
    EXPECT_EQ(load_stored_identity(empty, environment)->public_key(), other.public_key());
    EXPECT_EQ(empty.store_count(), 0u);

    MemoryKeyRing failing;
    failing.fail_reads("locked");
    EXPECT_EQ(load_stored_identity(failing, environment)->public_key(), other.public_key());
}

TEST_F(KeyStoreTest, KeyFileIsTrimmedWhileTheKeyRingTextIsNot) {
    MemoryKeyRing blank_in_ring;
    // No key file exists yet, so nothing can stand in for the ring's text, and its line break is
    // outside the base58 alphabet.
    blank_in_ring.store("lumora", "identity", identity.seed_base58() + "\n");
    EXPECT_FALSE(load_stored_identity(blank_in_ring, environment));

    write_key_file(key_file_path(environment), "  " + identity.seed_base58() + "\n");
    MemoryKeyRing empty;
    EXPECT_EQ(load_stored_identity(empty, environment)->public_key(), identity.public_key());
}

TEST_F(KeyStoreTest, NoIdentityFromSeedsOfTheWrongLengthOrNoSeedAtAll) {
    // Both stores get the same bad text, so neither can make up for the other: one byte short, one
    // byte long, characters outside the alphabet, and nothing at all.
    for (const std::string& text :
         {seed_text(31), seed_text(33), std::string("0OIl"), std::string()}) {
        MemoryKeyRing holding;
        holding.store("lumora", "identity", text);
        write_key_file(key_file_path(environment), text);
        EXPECT_FALSE(load_stored_identity(holding, environment)) << text;
    }
    fs::remove(key_file);
    MemoryKeyRing empty;
    EXPECT_FALSE(load_stored_identity(empty, environment));
}

}  // namespace
}  // namespace lumora
