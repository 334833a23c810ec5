#pragma once

#include <string>

#include "storage/database.hpp"
#include "storage/storage.hpp"

namespace lumora::testing {

// The database can grow no further, as on a full disk: a write that needs a new
// page fails with SQLITE_FULL ("database or disk is full"), as SQLite's does when
// the file system refuses the page.
inline void fill_disk(Storage& storage) {
    auto count = storage.database().prepare("PRAGMA page_count");
    count.step();
    const std::int64_t pages = count.column_int64(0);
    storage.database().execute("PRAGMA max_page_count = " + std::to_string(pages));
}

// Room again.
inline void free_disk(Storage& storage) {
    storage.database().execute("PRAGMA max_page_count = 1073741823");
}

}  // namespace lumora::testing
