#include "app/database_key.hpp"

#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "common/file_system.hpp"
#include "common/hex.hpp"
#include "common/log.hpp"
#include "common/secret.hpp"

namespace lumora {
namespace {

constexpr std::string_view plaintext_header{"SQLite format 3\0", 16};

std::optional<DatabaseKey> parse_key(const std::string& text) {
    auto bytes = hex_decode(text);
    if (!bytes)
        return std::nullopt;
    std::optional<DatabaseKey> key;
    if (bytes->size() == DatabaseKey().size()) {
        key.emplace();
        std::copy(bytes->begin(), bytes->end(), key->begin());
    }
    secure_wipe(bytes->data(), bytes->size());
    return key;
}

// True when a database at the path may hold pages encrypted with an earlier
// key, so a new key must not replace the lost one. Unreadable counts as such.
bool may_hold_encrypted_database(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return errno != ENOENT;
    if (info.st_size == 0)
        return false;
    try {
        auto prefix = read_file_prefix(path, plaintext_header.size());
        return !std::equal(prefix.begin(), prefix.end(), plaintext_header.begin(),
                           plaintext_header.end());
    } catch (const Error&) {
        return true;
    }
}

// A key is kept, so a database was made with it: an empty file in its place was
// emptied (a crash, a full disk, a tool), and opening it would start a new
// database over the user's history without a word.
void require_not_emptied(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) {
        throw Error("The database file " + path +
                    " is empty although its key is kept in the key ring; nothing was changed. "
                    "Remove the file to start with an empty database");
    }
}

}  // namespace

DatabaseKey load_database_key(KeyRing& key_ring, const std::string& database_path) {
    std::unique_ptr<SecretString> stored;
    try {
        stored = key_ring.read(database_key_service, database_key_user);
    } catch (const KeyRingError& error) {
        throw Error(std::string("Cannot read the database key from the key ring: ") + error.what());
    }
    if (stored) {
        if (auto key = parse_key(stored->str())) {
            require_not_emptied(database_path);
            return *key;
        }
    }

    if (may_hold_encrypted_database(database_path)) {
        throw Error("The database key is " + std::string(stored ? "malformed" : "missing") +
                    " in the key ring while the database " + database_path +
                    " exists; nothing was changed");
    }

    if (sodium_init() < 0)
        throw Error("libsodium cannot be initialised");
    DatabaseKey key;
    randombytes_buf(key.data(), key.size());
    SecretString hex(hex_encode(key));
    try {
        key_ring.store(database_key_service, database_key_user, hex.str());
    } catch (const KeyRingError& error) {
        secure_wipe(key.data(), key.size());
        throw Error(std::string("Cannot store the new database key in the key ring: ") +
                    error.what());
    }
    log::lib()->info("DB: generated new field encryption key");
    return key;
}

}  // namespace lumora
