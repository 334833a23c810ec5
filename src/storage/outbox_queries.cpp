/*
 * Keeps the queue of outgoing deliveries, where a row's status says who may act on it. A row
 * starts as 'queued', is listed once its retry time has come, and is claimed by turning it to
 * 'sending'. The delivery then ends in 'sent', in a return to the queue with a later try, or in
 * giving up, which removes the row and marks its message failed. A cancel removes waiting rows but
 * turns those under way to 'cancelling', a text that DeliveryStatus does not have.
 */
#include <string>

#include "common/clock.hpp"
#include "storage/row_reader.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

// An outbox row's columns in map_outbox_row's order, of the table named `o`.
constexpr std::string_view outbox_columns =
    "o.id, o.kind, o.target, o.msg_id, o.payload, o.content_type, o.status, o.attempts, "
    "o.next_retry_at, o.last_error, o.created_at, o.updated_at";

std::string select_outbox(std::string_view condition) {
    return "SELECT " + std::string(outbox_columns) + " FROM outbox o " + std::string(condition);
}

// Consumes exactly the twelve columns of outbox_columns, in order; list_outbox relies on this to
// read its extra column afterwards.
OutboxItem map_outbox_row(RowReader& row) {
    OutboxItem item;
    item.id = row.integer();
    item.kind = row.text();
    item.target = row.text();
    item.msg_id = row.integer();
    item.payload = row.text();
    item.content_type = row.text();
    item.status = row.text();
    item.attempts = row.integer();
    item.next_retry_at = row.integer();
    item.last_error = row.optional_text();
    item.created_at = row.integer();
    item.updated_at = row.integer();
    return item;
}

std::optional<std::int64_t> outbox_message_id(Database& database, std::int64_t row_id) {
    auto statement = database.prepare("SELECT msg_id FROM outbox WHERE id = ?1");
    statement.bind(1, row_id);
    return read_first_integer(statement);
}

}  // namespace

// The row is due as soon as the clock reaches due_at, so a time already past makes it due at once.
// Both created_at and updated_at take the same reading of the clock.
std::int64_t Storage::enqueue_outbox(std::string_view kind, std::string_view target,
                                     std::int64_t message_id, std::string_view payload,
                                     std::string_view content_type, std::int64_t due_at) {
    database_
        .prepare(
            "INSERT INTO outbox (kind, target, msg_id, payload, content_type, status, attempts, "
            "next_retry_at, last_error, created_at, updated_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, 'queued', 0, ?6, NULL, ?7, ?7)")
        .bind_all(kind, target, message_id, payload, content_type, due_at, unix_now())
        .run();
    return database_.last_insert_rowid();
}

std::vector<OutboxItem> Storage::list_outbox(std::string_view status, std::int64_t limit) {
    // The file name is read from the message's file record, which only the
    // sender's copy holds in the clear (the row's payload is sealed for the peer).
    auto statement = database_.prepare(
        "SELECT " + std::string(outbox_columns) +
        ", CASE WHEN o.content_type IN ('file', 'image') AND json_valid(m.plaintext) "
        "AND json_type(m.plaintext, '$.file_name') = 'text' "
        "THEN json_extract(m.plaintext, '$.file_name') END "
        "FROM outbox o LEFT JOIN messages m ON m.id = o.msg_id "
        "WHERE o.status = ?1 ORDER BY o.updated_at DESC, o.id DESC LIMIT ?2");
    // The LEFT JOIN keeps rows whose message is gone, with no file name. In the CASE, json_valid
    // comes before the other JSON functions because those raise an error on malformed text.
    statement.bind_all(status, limit);
    return read_rows(statement, [](RowReader& row) {
        OutboxItem item = map_outbox_row(row);
        item.file_name = row.optional_text();
        return item;
    });
}

// The bound is inclusive, so a row due at 100 is returned for a now of 100. Listing claims
// nothing: mark_outbox_sending does that.
std::vector<OutboxItem> Storage::due_outbox(std::int64_t now, std::int64_t limit) {
    auto statement = database_.prepare(select_outbox(
        "WHERE status = 'queued' AND next_retry_at <= ?1 ORDER BY next_retry_at, id LIMIT ?2"));
    statement.bind_all(now, limit);
    return read_rows(statement, map_outbox_row);
}

std::optional<std::int64_t> Storage::next_outbox_due() {
    auto statement = database_.prepare(
        "SELECT next_retry_at FROM outbox WHERE status = 'queued' ORDER BY next_retry_at LIMIT 1");
    return read_first_integer(statement);
}

// Makes waiting rows due now without delaying those already due: for a now of 100, a retry at 200
// becomes 100 and one at 50 stays. Returns how many rows moved.
std::int64_t Storage::bring_outbox_forward(std::int64_t now) {
    database_
        .prepare(
            "UPDATE outbox SET next_retry_at = ?1, updated_at = ?2 "
            "WHERE status = 'queued' AND next_retry_at > ?1")
        .bind_all(now, unix_now())
        .run();
    return database_.changes();
}

// The status test and the change are one statement, so a row can be claimed only once. False means
// it was claimed, cancelled or removed since it was listed, and must not be sent.
bool Storage::mark_outbox_sending(std::int64_t row_id) {
    database_
        .prepare(
            "UPDATE outbox SET status = 'sending', updated_at = ?2 "
            "WHERE id = ?1 AND status = 'queued'")
        .bind_all(row_id, unix_now())
        .run();
    return database_.changes() > 0;
}

// Meant for a time when no delivery runs, since a row still being sent would become claimable
// again. Messages are marked failed before the 'cancelling' rows go, because those rows are what
// names them.
void Storage::requeue_sending_outbox() {
    Transaction transaction(database_);
    database_
        .prepare("UPDATE outbox SET status = 'queued', updated_at = ?1 WHERE status = 'sending'")
        .bind(1, unix_now())
        .run();
    // A cancel that waited for a delivery the end of the process cut off.
    database_.execute(
        "UPDATE messages SET status = 'failed' "
        "WHERE id IN (SELECT msg_id FROM outbox WHERE status = 'cancelling');"
        "DELETE FROM outbox WHERE status = 'cancelling';");
    transaction.commit();
}

// Applies to a 'cancelling' row as well: a delivery that succeeded after the cancel ends as sent.
void Storage::mark_outbox_sent(std::int64_t row_id) {
    database_.prepare("UPDATE outbox SET status = 'sent', updated_at = ?2 WHERE id = ?1")
        .bind_all(row_id, unix_now())
        .run();
}

// Only 'sending' turns back to 'queued'. A 'cancelling' row keeps its status, so due_outbox does
// not offer it again. An absent last_error clears the earlier one.
void Storage::reschedule_outbox(std::int64_t row_id, std::int64_t attempts,
                                std::int64_t next_retry_at,
                                const std::optional<std::string>& last_error) {
    // A failed delivery is no longer under way: its row waits in the queue again.
    database_
        .prepare(
            "UPDATE outbox SET attempts = ?2, next_retry_at = ?3, last_error = ?4, "
            "updated_at = ?5, status = CASE status WHEN 'sending' THEN 'queued' ELSE status END "
            "WHERE id = ?1")
        .bind_all(row_id, attempts, next_retry_at, last_error, unix_now())
        .run();
}

// Rows in 'queued', 'sending' and 'cancelling' all count as unsent.
bool Storage::has_unsent_outbox(std::int64_t message_id) {
    auto statement = database_.prepare(
        "SELECT EXISTS (SELECT 1 FROM outbox WHERE msg_id = ?1 AND status <> 'sent')");
    statement.bind(1, message_id);
    return read_first_integer(statement).value_or(0) != 0;
}

std::vector<OutboxItem> Storage::unsent_outbox_for_message(std::int64_t message_id) {
    auto statement =
        database_.prepare(select_outbox("WHERE msg_id = ?1 AND status <> 'sent' ORDER BY id"));
    statement.bind(1, message_id);
    return read_rows(statement, map_outbox_row);
}

void Storage::replace_outbox_payload(std::int64_t row_id, std::string_view payload) {
    database_
        .prepare(
            "UPDATE outbox SET payload = ?2, updated_at = ?3 WHERE id = ?1 AND status <> 'sent'")
        .bind_all(row_id, payload, unix_now())
        .run();
}

bool Storage::cancel_outbox_for_message(std::int64_t message_id) {
    Transaction transaction(database_);
    database_.prepare("DELETE FROM outbox WHERE msg_id = ?1 AND status = 'queued'")
        .bind(1, message_id)
        .run();
    // Read before the next statement runs, which would replace the count. The result is true only
    // if a waiting row was removed; a message with nothing but a 'sending' row gives false.
    const bool removed_queued = database_.changes() > 0;
    database_.prepare("DELETE FROM outbox WHERE msg_id = ?1 AND status = 'sent'")
        .bind(1, message_id)
        .run();
    // The service may still accept a post under way: its delivery decides.
    database_
        .prepare(
            "UPDATE outbox SET status = 'cancelling', updated_at = ?2 "
            "WHERE msg_id = ?1 AND status = 'sending'")
        .bind_all(message_id, unix_now())
        .run();
    transaction.commit();
    return removed_queued;
}

bool Storage::is_outbox_cancelling(std::int64_t row_id) {
    auto statement = database_.prepare(
        "SELECT EXISTS (SELECT 1 FROM outbox WHERE id = ?1 AND status = 'cancelling')");
    statement.bind(1, row_id);
    return read_first_integer(statement).value_or(0) != 0;
}

// Removes rows under way too, so a later mark_outbox_sent for such a row changes nothing.
void Storage::delete_unsent_outbox_for_message(std::int64_t message_id) {
    database_.prepare("DELETE FROM outbox WHERE msg_id = ?1 AND status <> 'sent'")
        .bind(1, message_id)
        .run();
}

// Rows are found through the chat's messages, so this has to run before those messages are
// deleted.
void Storage::delete_unsent_outbox_for_chat(std::int64_t chat_id) {
    database_
        .prepare(
            "DELETE FROM outbox WHERE status <> 'sent' "
            "AND msg_id IN (SELECT id FROM messages WHERE chat_id = ?1)")
        .bind(1, chat_id)
        .run();
}

void Storage::give_up_outbox(std::int64_t row_id) {
    Transaction transaction(database_);
    // Read before the delete, as the row is the only link to its message. If the row is already
    // gone, the early return changes nothing. The message becomes failed even if it has other rows
    // left.
    auto message_id = outbox_message_id(database_, row_id);
    if (!message_id)
        return;
    database_.prepare("DELETE FROM outbox WHERE id = ?1").bind(1, row_id).run();
    set_message_status(*message_id, DeliveryStatus::failed);
    transaction.commit();
}

}  // namespace lumora
