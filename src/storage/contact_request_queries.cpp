/*
 * Records contact requests in both directions, each with a status that starts as 'pending'. Adding
 * a request first looks for a pending one with the same key and direction and reuses it, so
 * repeats do not pile up; once its status has changed, a new request gets a row of its own.
 */
#include "common/clock.hpp"
#include "storage/row_reader.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

// Follows the column order of the query in `list_incoming_requests`.
ContactRequest map_contact_request_row(RowReader& row) {
    ContactRequest request;
    request.id = row.integer();
    request.public_key = row.text();
    request.nickname = row.text();
    request.direction = row.text();
    request.status = row.text();
    request.created_at = row.integer();
    return request;
}

// Takes the oldest row by id if there are several.
std::optional<std::int64_t> find_pending_request(Database& database, std::string_view public_key,
                                                 std::string_view direction) {
    auto statement = database.prepare(
        "SELECT id FROM contact_requests "
        "WHERE public_key = ?1 AND direction = ?2 AND status = 'pending' ORDER BY id LIMIT 1");
    statement.bind_all(public_key, direction);
    return read_first_integer(statement);
}

}  // namespace

std::vector<ContactRequest> Storage::list_incoming_requests() {
    // Newest first; the id orders requests made at the same time.
    auto statement = database_.prepare(
        "SELECT id, public_key, nickname, direction, status, created_at FROM contact_requests "
        "WHERE status = 'pending' AND direction = 'incoming' "
        "ORDER BY created_at DESC, id DESC");
    return read_rows(statement, map_contact_request_row);
}

// For a repeated request the stored nickname and time stay as they were, and the new nickname is
// not saved.
std::int64_t Storage::add_contact_request(std::string_view public_key, std::string_view nickname,
                                          std::string_view direction) {
    if (auto id = find_pending_request(database_, public_key, direction))
        return *id;
    database_
        .prepare(
            "INSERT INTO contact_requests (public_key, nickname, direction, status, created_at) "
            "VALUES (?1, ?2, ?3, 'pending', ?4)")
        .bind_all(public_key, nickname, direction, unix_now())
        .run();
    return database_.last_insert_rowid();
}

// Matches by key alone, so the rows of both directions and earlier settled ones take the new
// status.
void Storage::set_request_status(std::string_view public_key, std::string_view status) {
    database_.prepare("UPDATE contact_requests SET status = ?2 WHERE public_key = ?1")
        .bind_all(public_key, status)
        .run();
}

bool Storage::has_pending_outgoing_request(std::string_view public_key) {
    return find_pending_request(database_, public_key, "outgoing").has_value();
}

}  // namespace lumora
