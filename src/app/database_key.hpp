#pragma once

#include <string>

#include "app/key_ring.hpp"
#include "storage/storage.hpp"

namespace lumora {

inline constexpr const char* database_key_service = "lumoramsg-db";
inline constexpr const char* database_key_user = "field_enc_key";

// The key of the database at `database_path`, kept in the key ring as 64 hex
// digits. A new random key is made, stored and logged only when the key ring has
// no entry (or a malformed one) and no database that an earlier key may have
// encrypted exists at the path: no file, an empty one, or a plaintext SQLite file
// (which the open then converts). Every other case throws lumora::Error before
// any database is touched: a key-ring failure, a new key that cannot be stored,
// or a missing key beside an existing encrypted database, which is left alone;
// and a kept key beside an empty database file, which is reported rather than
// filled with a new database (an emptied file is not a first start).
DatabaseKey load_database_key(KeyRing& key_ring, const std::string& database_path);

}  // namespace lumora
