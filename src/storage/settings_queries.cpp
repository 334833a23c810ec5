/*
 * Keeps named texts as rows of one settings table and answers them by key. Meeting notes and the
 * remembered e-mail address have no table of their own: they are keys in this one, read and
 * written through get_setting and set_setting. Removing notes goes to the table directly, by exact
 * key for one meeting and by key range for all.
 */
#include <sqlite3.h>

#include <string>

#include "storage/storage.hpp"

namespace lumora {

std::optional<std::string> Storage::get_setting(std::string_view key) {
    auto statement = database_.prepare("SELECT value FROM settings WHERE key=?1");
    statement.bind(1, key);
    if (!statement.step())
        return std::nullopt;
    // A value that is not text, NULL included, reads as empty rather than absent, because the key
    // does exist.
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

namespace {

constexpr std::string_view meeting_notes_prefix = "meeting_notes_";

// Meeting "m1" is stored under "meeting_notes_m1"; the shared prefix is what
// remove_all_meeting_notes relies on.
std::string meeting_notes_key(std::string_view meeting_id) {
    return std::string(meeting_notes_prefix) + std::string(meeting_id);
}

}  // namespace

std::string Storage::meeting_notes(std::string_view meeting_id) {
    return get_setting(meeting_notes_key(meeting_id)).value_or("");
}

void Storage::set_meeting_notes(std::string_view meeting_id, std::string_view notes) {
    if (notes.empty()) {
        database_.prepare("DELETE FROM settings WHERE key = ?1")
            .bind_all(meeting_notes_key(meeting_id))
            .run();
        return;
    }
    set_setting(meeting_notes_key(meeting_id), notes);
}

constexpr std::string_view remembered_email_key = "remembered_email";

std::optional<std::string> Storage::remembered_email() {
    return get_setting(remembered_email_key);
}

void Storage::set_remembered_email(std::string_view email) {
    set_setting(remembered_email_key, email);
}

// The backtick is the ASCII character right after the underscore (0x60 after 0x5F), so the upper
// bound is the first key past every one that starts with the prefix.
void Storage::remove_all_meeting_notes() {
    // A range on the key rather than LIKE, whose `_` would match any character.
    database_.prepare("DELETE FROM settings WHERE key >= ?1 AND key < ?2")
        .bind_all(meeting_notes_prefix, std::string("meeting_notes`"))
        .run();
}

}  // namespace lumora
