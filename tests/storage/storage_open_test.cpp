/*
 * Checks what Storage::open does with what it finds at a path: nothing, an empty file, foreign
 * bytes, a database under another key, a plaintext database or an older schema. Tests that look at
 * the raw file first close the storage by leaving an inner block, then read the bytes, the
 * neighbouring .enc and .bak files or the captured log. A successful open is measured with
 * expect_full_schema, and a refused one with expect_not_a_database, which also compares the file
 * before and after.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "common/log.hpp"
#include "storage/database_error.hpp"
#include "storage/storage.hpp"
#include "support/log_capture.hpp"
#include "support/scoped_umask.hpp"
#include "support/temp_dir.hpp"

namespace lumora {
namespace {

namespace fs = std::filesystem;

constexpr DatabaseKey key_a = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                               17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
// The same byte values as key_a in reverse order, so the two keys differ only in the arrangement
// of their bytes.
constexpr DatabaseKey key_b = {32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17,
                               16, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1};
const std::string storage_logger = "lumoramsg_lib::storage";

// A file that cannot be opened reads as an empty string, just like an empty file, so tests that
// care about the difference ask fs::exists as well.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces any earlier content. The temporary stream is closed at the end of the statement, so the
// bytes are in the file before the caller goes on.
void write_all(const std::string& path, std::string_view content) {
    std::ofstream(path, std::ios::binary) << content;
}

// The header is 15 characters and a zero byte. The explicit length 16 keeps that zero in the
// expected string; without it the string would stop at 15 characters and never equal a 16-byte
// prefix. A shorter or missing file simply compares unequal.
bool has_plaintext_header(const std::string& path) {
    return read_all(path).substr(0, 16) == std::string("SQLite format 3\0", 16);
}

// Names starting with sqlite_ are left out because SQLite makes those itself, such as
// sqlite_sequence for AUTOINCREMENT. A set is returned, so callers need not care about the order
// of creation.
std::set<std::string> schema_names(Database& database, std::string_view type) {
    auto statement = database.prepare(
        "SELECT name FROM sqlite_master WHERE type = ?1 AND name NOT LIKE 'sqlite_%'");
    statement.bind(1, type);
    std::set<std::string> names;
    while (statement.step())
        names.emplace(statement.column_text(0));
    return names;
}

std::vector<std::string> columns_of(Database& database, const std::string& table) {
    auto statement = database.prepare("SELECT name FROM pragma_table_info(?1) ORDER BY cid");
    statement.bind(1, table);
    std::vector<std::string> names;
    while (statement.step())
        names.emplace_back(statement.column_text(0));
    return names;
}

// Reads the first column of the first row; further rows are ignored, so the query should give a
// single one.
std::int64_t single_integer(Database& database, std::string_view sql) {
    auto statement = database.prepare(sql);
    EXPECT_TRUE(statement.step());
    return statement.column_int64(0);
}

// Compares whole sets of names, so a table, index, view or trigger too many fails just like a
// missing one. Anyone changing the schema must update these lists. An ASSERT that fails here ends
// only this helper, and the calling test goes on.
void expect_full_schema(Storage& storage) {
    auto& db = storage.database();
    // The search index is a full-text table with its shadow tables, kept by triggers.
    EXPECT_EQ(schema_names(db, "table"),
              (std::set<std::string>{
                  "settings", "contacts", "contact_requests", "chats", "messages", "outbox",
                  "message_reactions", "group_members", "message_search", "message_search_config",
                  "message_search_data", "message_search_docsize", "message_search_idx",
                  "message_search_backfill", "chat_service_ids", "message_service_ids",
                  "call_signers", "drafts"}));
    EXPECT_EQ(
        schema_names(db, "index"),
        (std::set<std::string>{"idx_outbox_status_retry", "idx_outbox_msg_id", "idx_messages_chat",
                               "idx_contacts_pk", "idx_messages_plaintext", "idx_messages_seal",
                               "idx_messages_time"}));
    EXPECT_EQ(schema_names(db, "view"), (std::set<std::string>{"message_search_text"}));
    EXPECT_EQ(schema_names(db, "trigger"),
              (std::set<std::string>{"message_search_insert", "message_search_update",
                                     "message_search_delete"}));
    EXPECT_EQ(columns_of(db, "messages"),
              (std::vector<std::string>{"id", "chat_id", "sender_key", "content", "content_type",
                                        "timestamp", "status", "reply_to", "edited_at",
                                        "is_deleted", "plaintext", "seal_id", "sealed"}));
    auto contacts = columns_of(db, "contacts");
    // The size has to hold before positions 12 and 13 are read, since indexing past the end of a
    // vector is undefined.
    ASSERT_EQ(contacts.size(), 14u);
    EXPECT_EQ(contacts[12], "avatar_data");
    EXPECT_EQ(contacts[13], "local_folder");
    // SQLite keeps this switch per connection and not in the file, so it has to be read on the
    // very connection that Storage opened.
    EXPECT_EQ(single_integer(db, "PRAGMA foreign_keys"), 1);
    auto journal = db.prepare("PRAGMA journal_mode");
    ASSERT_TRUE(journal.step());
    EXPECT_EQ(journal.column_text(0), "wal");
}

// Opening must fail with SQLite's "file is not a database" and leave the file as it was.
void expect_not_a_database(const std::string& path, const DatabaseKey& key) {
    const std::string before = read_all(path);
    try {
        Storage::open(path, key);
        // FAIL returns from the helper at once, so the byte comparison at the end is reached only
        // when the open threw a DatabaseError. Any other exception escapes and fails the test.
        FAIL() << "the open must fail";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.primary_code(), SQLITE_NOTADB);
        EXPECT_STREQ(error.what(), "file is not a database");
    }
    EXPECT_EQ(read_all(path), before);
}

// A plain, never keyed connection writes an ordinary SQLite file.
void create_plaintext_database(const std::string& path) {
    auto db = Database::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 1000);
    // Only two of the tables exist here, so the open has to add the rest of the schema as well as
    // encrypt the file. The nickname and the peer's chat are the rows the migration tests look for
    // afterwards; the Cyrillic letters show that multi-byte text survives the copy.
    db.execute(
        "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
        "INSERT INTO settings VALUES ('nickname', 'Алиса');"
        "CREATE TABLE chats (id INTEGER PRIMARY KEY AUTOINCREMENT, chat_type TEXT NOT NULL,"
        " peer_key TEXT, group_id TEXT, created_at INTEGER NOT NULL, last_message TEXT,"
        " last_message_time INTEGER, unread_count INTEGER DEFAULT 0);"
        "INSERT INTO chats (chat_type, peer_key, created_at) VALUES ('direct', 'peer', 100);");
}

// The order of the members matters: path_ is built from dir_, so dir_ must be declared first. The
// log capture is in place before a test body runs, so it sees every open the test makes.
class StorageOpenTest : public ::testing::Test {
  protected:
    testing::TempDir dir_;
    std::string path_ = dir_.file("lumoramsg.db");
    testing::LogCapture logs_{{log::storage()}};
};

TEST_F(StorageOpenTest, AMissingFileGetsTheFullEncryptedSchema) {
    {
        auto storage = Storage::open(path_, key_a);
        expect_full_schema(storage);
        // The index must be a partial one that covers text messages alone, and its stored SQL is
        // where that condition can be seen.
        auto index = storage.database().prepare(
            "SELECT sql FROM sqlite_master WHERE name = 'idx_messages_plaintext'");
        ASSERT_TRUE(index.step());
        EXPECT_NE(index.column_text(0).find("WHERE content_type = 'text'"), std::string_view::npos);
    }
    EXPECT_TRUE(logs_.messages(storage_logger).empty());
    // The storage is closed by now. In WAL mode new pages may sit in the -wal file until a
    // checkpoint, so the main file is worth reading only after the close.
    EXPECT_FALSE(has_plaintext_header(path_));
}

TEST_F(StorageOpenTest, TheDatabaseAndItsJournalFilesAreTheOwnersAlone) {
    // Under this umask an ordinary new file would be readable by group and others, so owner-only
    // modes have to come from the open itself.
    testing::ScopedUmask umask(022);
    const auto owner_only = fs::perms::owner_read | fs::perms::owner_write;
    write_all(path_ + "-shm", "");  // left by an earlier run with the umask's mode
    fs::permissions(path_ + "-shm", owner_only | fs::perms::group_read | fs::perms::others_read);
    auto storage = Storage::open(path_, key_a);
    // A write while the storage stays open makes sure that the -wal and -shm files exist to be
    // checked; SQLite normally removes them when the last connection closes.
    storage.set_setting("k", "v");
    for (const std::string& file : {path_, path_ + "-wal", path_ + "-shm"}) {
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_EQ(fs::status(file).permissions(), owner_only) << file;
    }
}

TEST_F(StorageOpenTest, AnEmptyFileBecomesAnEncryptedDatabase) {
    // A file of zero bytes counts as a new database, unlike the short files in the next test,
    // which are refused.
    write_all(path_, "");
    {
        auto storage = Storage::open(path_, key_a);
        expect_full_schema(storage);
        storage.set_setting("k", "v");
    }
    EXPECT_FALSE(has_plaintext_header(path_));
    EXPECT_EQ(Storage::open(path_, key_a).get_setting("k"), "v");
}

TEST_F(StorageOpenTest, ShortOrForeignFilesAreRefusedUnchanged) {
    // The second text is the SQLite header without its closing zero, 15 bytes instead of 16, so it
    // must not pass for a plaintext database and start a migration. The missing .enc file
    // afterwards confirms that no conversion was left behind.
    for (std::string_view content :
         {std::string_view("abcde"), std::string_view("SQLite format 3"),
          std::string_view("this is some other file that is long enough to hold pages")}) {
        write_all(path_, content);
        SCOPED_TRACE(std::string(content));
        expect_not_a_database(path_, key_a);
    }
    EXPECT_FALSE(fs::exists(path_ + ".enc"));
}

TEST_F(StorageOpenTest, AnotherKeyIsRefusedAndTheFileStaysUnchanged) {
    { Storage::open(path_, key_a).set_setting("nickname", "alice"); }
    expect_not_a_database(path_, key_b);
    // Opening with the right key again shows that the refused attempt did no harm to the data.
    EXPECT_EQ(Storage::open(path_, key_a).get_setting("nickname"), "alice");
}

TEST_F(StorageOpenTest, SQLCipherWritesNothingToStandardError) {
    { Storage::open(path_, key_a); }
    ::testing::internal::CaptureStderr();
    // The capture starts after the database was created, so it covers the refused open alone. That
    // failure must reach the caller as an exception and print nothing.
    EXPECT_THROW(Storage::open(path_, key_b), DatabaseError);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(StorageOpenTest, ReopeningChangesNothing) {
    {
        auto storage = Storage::open(path_, key_a);
        storage.set_setting("a", "1");
    }
    auto storage = Storage::open(path_, key_a);
    expect_full_schema(storage);
    EXPECT_EQ(storage.get_setting("a"), "1");
    // A count of one also shows that opening adds no settings rows of its own.
    EXPECT_EQ(single_integer(storage.database(), "SELECT count(*) FROM settings"), 1);
}

TEST_F(StorageOpenTest, APlaintextDatabaseIsMigratedInPlace) {
    create_plaintext_database(path_);
    ASSERT_TRUE(has_plaintext_header(path_));
    {
        auto storage = Storage::open(path_, key_a);
        expect_full_schema(storage);
        EXPECT_EQ(storage.get_setting("nickname"), "Алиса");
        EXPECT_EQ(single_integer(storage.database(),
                                 "SELECT count(*) FROM chats WHERE peer_key = 'peer'"),
                  1);
    }
    EXPECT_FALSE(has_plaintext_header(path_));
    EXPECT_FALSE(fs::exists(path_ + ".enc"));
    EXPECT_FALSE(fs::exists(path_ + ".bak"));
    // The whole list is compared, so the order counts too: the backup is announced first and
    // removed afterwards, within the same open.
    EXPECT_EQ(
        logs_.messages(storage_logger),
        (std::vector<std::string>{"SQLCipher: migrating plaintext DB to encrypted...",
                                  "SQLCipher: migration done. Backup saved at " + path_ + ".bak",
                                  "SQLCipher: plaintext backup removed"}));
    // A missing plaintext header alone would not prove encryption with the right key; the refusal
    // of key_b shows that the new file depends on the key given to the migration.
    expect_not_a_database(path_, key_b);
}

TEST_F(StorageOpenTest, MigrationHandlesAQuoteInThePath) {
    // An apostrophe ends a string literal in SQL, so a path put into a statement without escaping
    // would break the conversion.
    const std::string path = dir_.file("it's o'clock.db");
    create_plaintext_database(path);
    {
        auto storage = Storage::open(path, key_a);
        EXPECT_EQ(storage.get_setting("nickname"), "Алиса");
    }
    EXPECT_FALSE(has_plaintext_header(path));
    EXPECT_FALSE(fs::exists(path + ".enc"));
}

TEST_F(StorageOpenTest, AStaleEncryptedLeftoverDoesNotBlockTheMigration) {
    create_plaintext_database(path_);
    // These bytes are no database, so a conversion that tried to continue from the leftover would
    // fail. The old data must come from the plaintext file, and the leftover must be gone
    // afterwards.
    write_all(path_ + ".enc", "half-written leftover of an interrupted conversion");
    auto storage = Storage::open(path_, key_a);
    EXPECT_EQ(storage.get_setting("nickname"), "Алиса");
    EXPECT_FALSE(fs::exists(path_ + ".enc"));
}

TEST_F(StorageOpenTest, ALeftoverPlaintextBackupIsRemovedOnOpen) {
    { Storage::open(path_, key_a); }
    // The main file is already encrypted, so the next open has nothing to migrate. The backup must
    // still go, as it would after a run that stopped between converting and cleaning up.
    create_plaintext_database(path_ + ".bak");
    { Storage::open(path_, key_a); }
    EXPECT_FALSE(fs::exists(path_ + ".bak"));
    EXPECT_EQ(logs_.messages(storage_logger).back(), "SQLCipher: plaintext backup removed");

    // A file of that name that is not a plaintext database is not ours to remove.
    write_all(path_ + ".bak", "user's own file");
    { Storage::open(path_, key_a); }
    EXPECT_EQ(read_all(path_ + ".bak"), "user's own file");
}

TEST_F(StorageOpenTest, ForeignKeysOfMessagesAreEnforced) {
    auto storage = Storage::open(path_, key_a);
    auto& db = storage.database();
    // Writes with plain SQL instead of Storage's own method, so that the table's constraint is the
    // only thing that can refuse the row.
    auto insert_message = [&](std::int64_t chat_id, std::optional<std::int64_t> reply_to) {
        db.prepare(
              "INSERT INTO messages (chat_id, sender_key, content, timestamp, reply_to)"
              " VALUES (?1, 'me', 'hi', 1, ?2)")
            .bind_all(chat_id, reply_to)
            .run();
    };
    auto expect_foreign_key_failure = [&](std::int64_t chat_id,
                                          std::optional<std::int64_t> reply_to) {
        try {
            insert_message(chat_id, reply_to);
            FAIL() << "the foreign key must be refused";
        } catch (const DatabaseError& error) {
            // The primary code is the same for every kind of constraint; only the extended one
            // tells a foreign key from a unique or not-null failure.
            EXPECT_EQ(error.extended_code(), SQLITE_CONSTRAINT_FOREIGNKEY);
            EXPECT_STREQ(error.what(), "FOREIGN KEY constraint failed");
        }
    };

    expect_foreign_key_failure(42, std::nullopt);
    db.execute("INSERT INTO chats (chat_type, peer_key, created_at) VALUES ('direct', 'p', 1)");
    const std::int64_t chat_id = db.last_insert_rowid();
    // A NULL reply_to is not checked against the messages table, so a message that answers nothing
    // is accepted.
    insert_message(chat_id, std::nullopt);
    const std::int64_t message_id = db.last_insert_rowid();
    insert_message(chat_id, message_id);
    // No message has an id 100 above the first one, so this time the chat is valid and the reply
    // alone breaks the key.
    expect_foreign_key_failure(chat_id, message_id + 100);
}

TEST_F(StorageOpenTest, AnOlderFullPlaintextIndexIsKept) {
    {
        auto storage = Storage::open(path_, key_a);
        storage.database().execute(
            "DROP INDEX idx_messages_plaintext;"
            "CREATE INDEX idx_messages_plaintext ON messages(plaintext);");
    }
    auto storage = Storage::open(path_, key_a);
    auto index = storage.database().prepare(
        "SELECT sql FROM sqlite_master WHERE name = 'idx_messages_plaintext'");
    ASSERT_TRUE(index.step());
    // The index is recognised by its name, and its differing definition is left alone. SQLite
    // stores the statement's text as it was written, without the semicolon, which allows an exact
    // comparison.
    EXPECT_EQ(index.column_text(0), "CREATE INDEX idx_messages_plaintext ON messages(plaintext)");
}

// Stickers and polls stored before the mark existed came in the clear as well;
// the mark is set once, when the column comes, and never again.
TEST_F(StorageOpenTest, MessagesStoredBeforeTheSealedMarkGetItOnce) {
    {
        auto storage = Storage::open(path_, key_a);
        auto& db = storage.database();
        // Dropping the column turns the file into one from before the mark, so that the next open
        // has to add it again.
        db.execute("ALTER TABLE messages DROP COLUMN sealed");
        // The first chat of a new database gets id 1, which the inserts below and the later
        // listing rely on.
        db.execute("INSERT INTO chats (chat_type, peer_key, created_at) VALUES ('direct', 'p', 1)");
        for (const char* type : {"text", "sticker", "poll", "image"})
            db.prepare(
                  "INSERT INTO messages (chat_id, sender_key, content, content_type, timestamp)"
                  " VALUES (1, 'p', 'c', ?1, 1)")
                .bind_all(type)
                .run();
    }
    // Opens the storage anew on each call, so every call is one more start of the program with its
    // schema upgrade.
    const auto sealed_marks = [&] {
        auto storage = Storage::open(path_, key_a);
        std::vector<bool> marks;
        for (const StoredMessage& message : storage.list_messages(1, -1))
            marks.push_back(message.sealed);
        return marks;
    };
    // The marks follow the order of insertion: text, sticker, poll, image. The sticker and the
    // poll came in the clear and get false.
    EXPECT_EQ(sealed_marks(), (std::vector<bool>{true, false, false, true}));
    {
        auto storage = Storage::open(path_, key_a);
        // Sets the poll's mark by hand. If the upgrade ran its marking on each open, the poll
        // would be false again below; it stays true, while the untouched sticker stays false.
        storage.database().execute("UPDATE messages SET sealed = 1 WHERE content_type = 'poll'");
    }
    EXPECT_EQ(sealed_marks(), (std::vector<bool>{true, false, true, true}));
}

TEST(SettingsQueries, UpsertKeepsOneRowPerKey) {
    testing::TempDir dir;
    auto storage = Storage::open(dir.file("s.db"), key_a);
    EXPECT_EQ(storage.get_setting("missing"), std::nullopt);
    storage.set_setting("status", "away");
    storage.set_setting("status", "dnd");
    EXPECT_EQ(storage.get_setting("status"), "dnd");
    EXPECT_EQ(
        single_integer(storage.database(), "SELECT count(*) FROM settings WHERE key='status'"), 1);
    // A TEXT column keeps a blob as a blob, so this row holds no text. Reading it gives an empty
    // string, which differs from the nullopt of a missing key.
    storage.database().execute("INSERT INTO settings VALUES ('number', x'00ff')");
    EXPECT_EQ(storage.get_setting("number"), "");
}

}  // namespace
}  // namespace lumora
