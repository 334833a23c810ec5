/*
 * Stores contacts, one row for each public key, which nearly all the methods use to find their
 * row. `upsert_contact` and `update_contact_presence` refresh what is known about the peer, while
 * `update_contact_local` holds the user's own choices, and an upsert of an existing contact leaves
 * those choices alone. The updates match by key, so for an unknown contact they change nothing and
 * report nothing.
 */
#include <string>

#include "common/clock.hpp"
#include "storage/row_reader.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

// Reads by position, in the order of `contact_columns`; the two must be changed together.
Contact map_contact_row(RowReader& row) {
    Contact contact;
    contact.id = row.integer();
    contact.public_key = row.text();
    contact.nickname = row.text();
    contact.local_alias = row.optional_text();
    contact.status = row.text();
    contact.status_text = row.optional_text();
    contact.last_seen = row.optional_integer();
    contact.notes = row.optional_text();
    contact.is_blocked = row.flag();
    contact.is_favorite = row.flag();
    contact.added_at = row.integer();
    contact.verified = row.flag();
    // Written by peers and the folder view as they like; a stray value is no reason to lose the
    // contact.
    contact.avatar_data = row.lenient_text();
    contact.local_folder = row.lenient_text();
    return contact;
}

// Ends with a space because each query appends its own WHERE clause directly.
constexpr std::string_view contact_columns =
    "SELECT id, public_key, nickname, local_alias, status, status_text, last_seen, notes, "
    "is_blocked, is_favorite, added_at, verified, avatar_data, local_folder FROM contacts ";

}  // namespace

std::vector<Contact> Storage::list_contacts() {
    // Sorts online, away and busy first, in that order, then any other status. Within a status the
    // names ignore ASCII case, so "anna" comes before "Bert", and the id settles equal names.
    auto statement = database_.prepare(
        std::string(contact_columns) +
        "WHERE is_blocked = 0 "
        "ORDER BY CASE status WHEN 'online' THEN 0 WHEN 'away' THEN 1 WHEN 'busy' THEN 2 "
        "ELSE 3 END, nickname COLLATE NOCASE, id");
    return read_rows(statement, map_contact_row);
}

std::vector<Contact> Storage::list_blocked_contacts() {
    auto statement = database_.prepare(std::string(contact_columns) +
                                       "WHERE coalesce(is_blocked, 0) <> 0 "
                                       "ORDER BY nickname COLLATE NOCASE, id");
    return read_rows(statement, map_contact_row);
}

// For a known key only the nickname, status, status text, last seen time and verified flag are
// replaced. The alias, notes, favorite and blocked flags and added_at keep their stored values, so
// a blocked contact stays blocked even if `contact.is_blocked` is false. The avatar and folder are
// not written at all; they have their own setters, and `contact.id` is ignored.
void Storage::upsert_contact(const Contact& contact) {
    database_
        .prepare(
            "INSERT INTO contacts (public_key, nickname, local_alias, status, status_text, "
            "last_seen, notes, is_blocked, is_favorite, added_at, verified) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11) "
            "ON CONFLICT(public_key) DO UPDATE SET nickname = excluded.nickname, "
            "status = excluded.status, status_text = excluded.status_text, "
            "last_seen = excluded.last_seen, verified = excluded.verified")
        .bind_all(contact.public_key, contact.nickname, contact.local_alias, contact.status,
                  contact.status_text, contact.last_seen, contact.notes, contact.is_blocked,
                  contact.is_favorite, contact.added_at, contact.verified)
        .run();
}

void Storage::delete_contact(std::string_view public_key) {
    database_.prepare("DELETE FROM contacts WHERE public_key = ?1").bind(1, public_key).run();
}

// A null blocked flag counts as not blocked. An unknown key is false here and in
// `is_blocked_contact` too, so neither answer is simply the reverse of the other.
bool Storage::is_known_unblocked_contact(std::string_view public_key) {
    auto statement = database_.prepare(
        "SELECT 1 FROM contacts WHERE public_key = ?1 AND coalesce(is_blocked, 0) = 0");
    return statement.bind(1, public_key).step();
}

// Prefers the user's alias to the peer's nickname. Only a null alias falls back; an empty string
// would be returned as the name. A blocked contact gives no name, just like an unknown one.
std::optional<std::string> Storage::contact_name(std::string_view public_key) {
    auto statement = database_.prepare(
        "SELECT coalesce(local_alias, nickname) FROM contacts "
        "WHERE public_key = ?1 AND is_blocked = 0");
    if (!statement.bind(1, public_key).step())
        return std::nullopt;
    // Copied because the view points into the statement's row, which is gone once the statement is
    // given back on return.
    return std::string(statement.column_text(0));
}

bool Storage::is_blocked_contact(std::string_view public_key) {
    auto statement = database_.prepare(
        "SELECT 1 FROM contacts WHERE public_key = ?1 AND coalesce(is_blocked, 0) <> 0");
    return statement.bind(1, public_key).step();
}

void Storage::set_contact_avatar(std::string_view public_key, std::string_view avatar_data) {
    database_.prepare("UPDATE contacts SET avatar_data = ?2 WHERE public_key = ?1")
        .bind_all(public_key, avatar_data)
        .run();
}

// An empty optional clears the stored folder.
void Storage::set_contact_folder(std::string_view public_key,
                                 const std::optional<std::string>& folder) {
    database_.prepare("UPDATE contacts SET local_folder = ?2 WHERE public_key = ?1")
        .bind_all(public_key, folder)
        .run();
}

// The flag is also among the fields `upsert_contact` overwrites, so a later upsert must carry the
// right value to keep it.
void Storage::set_contact_verified(std::string_view public_key, bool verified) {
    database_.prepare("UPDATE contacts SET verified = ?2 WHERE public_key = ?1")
        .bind_all(public_key, verified)
        .run();
}

// Writes all four fields each time, so a caller changing one has to pass the present values of the
// others. An empty alias clears it, and `contact_name` then gives the nickname again.
void Storage::update_contact_local(std::string_view public_key,
                                   const std::optional<std::string>& local_alias,
                                   const std::optional<std::string>& notes, bool is_favorite,
                                   bool is_blocked) {
    database_
        .prepare(
            "UPDATE contacts SET local_alias = ?2, notes = ?3, is_favorite = ?4, is_blocked = ?5 "
            "WHERE public_key = ?1")
        .bind_all(public_key, local_alias, notes, is_favorite, is_blocked)
        .run();
}

// Stamps last_seen with the current time whatever the new status is, and an empty status text
// clears the old one.
void Storage::update_contact_presence(std::string_view public_key, std::string_view status,
                                      const std::optional<std::string>& status_text) {
    database_
        .prepare(
            "UPDATE contacts SET status = ?2, status_text = ?3, last_seen = ?4 "
            "WHERE public_key = ?1")
        .bind_all(public_key, status, status_text, unix_now())
        .run();
}

}  // namespace lumora
