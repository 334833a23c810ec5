/*
 * Covers when load_database_key takes the key kept in the key ring, when it makes and stores a new
 * one, and when it refuses and changes nothing. The outcome depends on the entry in the ring
 * together with the content of the database file, since a new key beside encrypted pages would
 * leave them unreadable. The tests use a ring in memory, which counts stores and can be told to
 * fail, and a plain file in place of a database.
 */
#include "app/database_key.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/memory_key_ring.hpp"
#include "common/file_system.hpp"
#include "common/hex.hpp"
#include "common/log.hpp"
#include "support/file_text.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace lumora {
namespace {

constexpr const char* generated_message = "DB: generated new field encryption key";

// Empty when the ring has no entry, which keeps a missing key apart from one stored as an empty
// text.
std::optional<std::string> stored_key(const MemoryKeyRing& ring) {
    return ring.entry(database_key_service, database_key_user);
}

// Replaces any earlier content. The temporary stream is closed at the end of the statement, so the
// bytes are in the file before the next call reads it.
void write_file(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

using testing::read_file;

// Each test gets a fixture of its own, so it starts with an empty ring and a path at which no file
// exists yet.
class DatabaseKeyTest : public ::testing::Test {
  protected:
    testing::TempDir dir;
    MemoryKeyRing ring;
    // Initialised from dir, so it has to stay declared below it.
    std::string path = dir.file("lumoramsg.db");
};

TEST_F(DatabaseKeyTest, FirstStartMakesStoresAndLogsAKeyThatTheNextStartReads) {
    DatabaseKey first;
    {
        // The block ends this capture before the second start, whose own capture must then stay
        // empty.
        testing::LogCapture capture({log::lib()});
        first = load_database_key(ring, path);
        EXPECT_EQ(capture.messages("lumoramsg_lib"), std::vector<std::string>{generated_message});
    }
    ASSERT_TRUE(stored_key(ring));
    EXPECT_EQ(*stored_key(ring), hex_encode(first));
    EXPECT_EQ(stored_key(ring)->find_first_not_of("0123456789abcdef"), std::string::npos);

    testing::LogCapture capture({log::lib()});
    EXPECT_EQ(load_database_key(ring, path), first);
    EXPECT_TRUE(capture.messages("lumoramsg_lib").empty());
    // One store after two loads: the second start read the entry and did not write it again.
    EXPECT_EQ(ring.store_count(), 1u);
}

TEST_F(DatabaseKeyTest, MalformedEntryIsReplacedWhileNoEncryptedDatabaseExists) {
    // A valid entry has 64 hex digits. These are one byte short, one byte long, the right length
    // with a character that is no hex digit, and empty.
    for (const std::string& malformed :
         {std::string(62, 'a'), std::string(66, 'a'), std::string(63, 'a') + "g", std::string()}) {
        ring.store(database_key_service, database_key_user, malformed);
        auto key = load_database_key(ring, path);
        EXPECT_EQ(*stored_key(ring), hex_encode(key)) << malformed;
    }
}

TEST_F(DatabaseKeyTest, AcceptsAStoredKeyInEitherCase) {
    // The digits are decoded to bytes, so AA and aa are the same key; hex_encode writes lower
    // case, hence the expected text.
    const std::string upper = "00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF";
    ring.store(database_key_service, database_key_user, upper);
    EXPECT_EQ(hex_encode(load_database_key(ring, path)),
              "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
}

TEST_F(DatabaseKeyTest, NoNewKeyBesideAnEncryptedDatabase) {
    // Content without the header of a plain SQLite file is taken as encrypted.
    const std::string encrypted_pages(4096, '\x5a');
    write_file(path, encrypted_pages);
    struct Case {
        std::optional<std::string> entry;
        std::string text;
    };
    const Case cases[] = {
        {std::nullopt, "The database key is missing in the key ring while the database " + path +
                           " exists; nothing was changed"},
        {std::string(62, 'a'), "The database key is malformed in the key ring while the database " +
                                   path + " exists; nothing was changed"},
    };
    for (const auto& c : cases) {
        // A ring for each case, so the entry of one case cannot reach the next.
        MemoryKeyRing fresh;
        if (c.entry)
            fresh.store(database_key_service, database_key_user, *c.entry);
        try {
            load_database_key(fresh, path);
            FAIL() << "a key was made";
        } catch (const Error& error) {
            EXPECT_EQ(error.what(), c.text);
        }
        // Compares the optionals, so in the first case the entry must still be missing and not
        // merely differ from a valid key.
        EXPECT_EQ(stored_key(fresh), c.entry);
        EXPECT_EQ(read_file(path), encrypted_pages);
    }
}

TEST_F(DatabaseKeyTest, NewKeyBesideAnEmptyOrPlaintextDatabase) {
    // The length is given because the header contains a zero byte: 15 characters, the zero and
    // "rest" make 20, while a string built without it would stop at 15.
    for (const std::string& content : {std::string(), std::string("SQLite format 3\0rest", 20)}) {
        write_file(path, content);
        MemoryKeyRing fresh;
        auto key = load_database_key(fresh, path);
        EXPECT_EQ(stored_key(fresh), hex_encode(key));
        EXPECT_EQ(read_file(path), content);
    }
}

// An empty file without a key counts as a first start, as the test above shows. With a key in the
// ring the same file means that a database lost its content, so it is reported and both are left
// as they were.
TEST_F(DatabaseKeyTest, AnEmptiedDatabaseBesideAKeptKeyIsReportedNotStartedAfresh) {
    const std::string kept(64, 'b');
    ring.store(database_key_service, database_key_user, kept);
    write_file(path, "");
    try {
        load_database_key(ring, path);
        FAIL() << "an emptied database was taken for a first start";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The database file " + path +
                      " is empty although its key is kept in the key ring; nothing was changed. "
                      "Remove the file to start with an empty database");
    }
    EXPECT_EQ(stored_key(ring), kept);
    EXPECT_EQ(read_file(path), "");
    // Without the file the kept key serves the database made anew.
    std::filesystem::remove(path);
    EXPECT_EQ(hex_encode(load_database_key(ring, path)), kept);
}

TEST_F(DatabaseKeyTest, KeyRingFailuresStopBeforeAnyKeyIsMade) {
    MemoryKeyRing locked;
    // A failed read must not pass for a missing entry, or a new key could take the place of the
    // one that opens the database.
    locked.fail_reads("the key ring is locked");
    try {
        load_database_key(locked, path);
        FAIL();
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(),
                     "Cannot read the database key from the key ring: the key ring is locked");
    }
    EXPECT_EQ(locked.store_count(), 0u);

    MemoryKeyRing refusing;
    // Reading works here and finds nothing, so a key is made and its storing fails. The load then
    // fails too, since a key that was not kept could not open the database at the next start.
    refusing.fail_stores("access denied");
    try {
        load_database_key(refusing, path);
        FAIL();
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(),
                     "Cannot store the new database key in the key ring: access denied");
    }
    EXPECT_FALSE(path_exists(path));
}

}  // namespace
}  // namespace lumora
