#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <string_view>

#include "common/file_system.hpp"
#include "common/hex.hpp"
#include "common/log.hpp"
#include "common/secret.hpp"
#include "storage/database_error.hpp"
#include "storage/schema.hpp"
#include "storage/search_index.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

// Read-write, create, URI file names, no internal mutex: the storage lock of the
// application serialises every use of the connection.
constexpr int open_flags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
constexpr int busy_timeout_ms = 5000;
constexpr std::string_view plaintext_header{"SQLite format 3\0", 16};

bool starts_with_plaintext_header(const std::string& path) {
    auto prefix = read_file_prefix(path, plaintext_header.size());
    return prefix.size() == plaintext_header.size() &&
           std::equal(prefix.begin(), prefix.end(), plaintext_header.begin());
}

// SQLCipher's raw-key form: the bytes are the key, no key derivation runs.
SecretString raw_key_literal(const DatabaseKey& key) {
    SecretString hex(hex_encode(key));
    return SecretString("\"x'" + hex.str() + "'\"");
}

std::string quoted_sql_string(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted.push_back(c);
        if (c == '\'')
            quoted.push_back('\'');
    }
    quoted.push_back('\'');
    return quoted;
}

// Opens a connection and makes sure it is SQLCipher's: a plain SQLite bound in
// by mistake would accept the key pragma silently and write unencrypted pages.
Database open_connection(const std::string& path) {
    auto database = Database::open(path, open_flags, busy_timeout_ms);
    auto version = database.prepare("PRAGMA cipher_version");
    if (!version.step() || version.column_text(0).empty()) {
        throw Error("SQLCipher is not available: the database would not be encrypted");
    }
    // SQLCipher logs to stderr by default; the program keeps its own logs.
    database.execute("PRAGMA cipher_log_level = NONE");
    return database;
}

void migrate_plaintext_database(const std::string& path, const DatabaseKey& key) {
    log::storage()->info("SQLCipher: migrating plaintext DB to encrypted...");
    const std::string encrypted_path = path + ".enc";
    const std::string backup_path = path + ".bak";

    // A leftover from an interrupted migration would make the export fail forever.
    remove_file(encrypted_path);
    {
        // A connection that is never keyed reads the plaintext file as it is.
        auto plaintext = open_connection(path);
        auto key_literal = raw_key_literal(key);
        SecretString batch("ATTACH DATABASE " + quoted_sql_string(encrypted_path) +
                           " AS encrypted KEY " + key_literal.str() +
                           ";"
                           "SELECT sqlcipher_export('encrypted');"
                           "DETACH DATABASE encrypted;");
        plaintext.execute(batch.str());
    }
    copy_file_owner_only(path, backup_path);
    rename_file(encrypted_path, path);
    log::storage()->info("SQLCipher: migration done. Backup saved at {}", backup_path);
}

// The plaintext backup is only a safety net for the conversion itself; once the
// encrypted database has opened with its schema it must not stay on disk.
void remove_plaintext_backup(const std::string& path) {
    const std::string backup_path = path + ".bak";
    try {
        if (!path_exists(backup_path) || !starts_with_plaintext_header(backup_path))
            return;
        remove_file(backup_path);
        log::storage()->info("SQLCipher: plaintext backup removed");
    } catch (const Error& error) {
        // The database itself is fine; keep the user's messenger working.
        log::storage()->warn("SQLCipher: cannot remove plaintext backup {}: {}", backup_path,
                             error.what());
    }
}

// SQLite creates a database with 0644 less the umask, and its WAL and SHM files
// with the database's own mode. Made the owner's first, all three stay so: they
// are encrypted, but their sizes and times tell when the user is active.
void keep_owner_only(const std::string& path) {
    constexpr mode_t owner_only = S_IRUSR | S_IWUSR;
    FileDescriptor database(
        ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, owner_only));
    if (!database.valid())
        return;  // the open that follows reports why
    ::fchmod(database.get(), owner_only);
    // Left by an earlier run; missing ones are created with the database's mode.
    for (const char* suffix : {"-wal", "-shm"})
        ::chmod((path + suffix).c_str(), owner_only);
}

}  // namespace

Storage Storage::open(const std::string& path, const DatabaseKey& key) {
    if (path_exists(path) && starts_with_plaintext_header(path)) {
        migrate_plaintext_database(path, key);
    }
    keep_owner_only(path);

    auto database = open_connection(path);
    {
        auto key_literal = raw_key_literal(key);
        SecretString batch("PRAGMA key = " + key_literal.str() +
                           ";"
                           "PRAGMA journal_mode=WAL;"
                           "PRAGMA foreign_keys=ON;");
        database.execute(batch.str());
    }
    {
        // One commit, so a first start writes its schema with one sync.
        Transaction schema_transaction(database);
        database.execute(schema::create_batch);
        for (std::string_view migration : schema::column_migrations) {
            try {
                database.execute(migration);
            } catch (const DatabaseError&) {
                // Expected on every open after the first: the column already exists.
            }
        }
        search_index::install(database);
        schema_transaction.commit();
    }

    remove_plaintext_backup(path);
    return Storage(std::move(database));
}

}  // namespace lumora
