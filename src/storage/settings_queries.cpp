#include <sqlite3.h>

#include "storage/storage.hpp"

namespace lumora {

std::optional<std::string> Storage::get_setting(std::string_view key) {
    auto statement = database_.prepare("SELECT value FROM settings WHERE key=?1");
    statement.bind(1, key);
    if (!statement.step())
        return std::nullopt;
    if (statement.column_type(0) != SQLITE_TEXT)
        return std::string();
    return std::string(statement.column_text(0));
}

void Storage::set_setting(std::string_view key, std::string_view value) {
    database_
        .prepare(
            "INSERT INTO settings (key, value) VALUES (?1, ?2) "
            "ON CONFLICT(key) DO UPDATE SET value = excluded.value")
        .bind_all(key, value)
        .run();
}

}  // namespace lumora
