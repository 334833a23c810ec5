/*
 * Writes, reads, edits and soft-deletes the rows of the messages table, and keeps each chat's
 * preview in step with them. An insert that shows in the chat list writes the row and the preview
 * in one transaction, while the quiet insert leaves the preview alone. Reads of whole messages
 * share one column list and one row mapper. Edits do not touch the preview by themselves:
 * follow_edit_in_chat_preview does that as a separate call.
 */
#include <algorithm>

#include "common/clock.hpp"
#include "storage/row_reader.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

// The columns of StoredMessage, in its field order.
constexpr std::string_view message_columns =
    "id, chat_id, sender_key, content, content_type, timestamp, status, reply_to, edited_at, "
    "is_deleted, plaintext, sealed";

// Reads go by position, so a column added to or moved in message_columns needs the same change
// here; two swapped text columns would still compile.
StoredMessage map_message_row(RowReader& row) {
    StoredMessage message;
    message.id = row.integer();
    message.chat_id = row.integer();
    message.sender_key = row.text();
    message.content = row.text();
    message.content_type = row.text();
    message.timestamp = row.integer();
    message.status = row.text();
    message.reply_to = row.optional_integer();
    message.edited_at = row.optional_integer();
    message.is_deleted = row.flag_or_false();
    message.plaintext = row.lenient_text();
    message.sealed = row.integer() != 0;
    return message;
}

// The condition becomes part of the SQL, so values belong in bound parameters. Fixed texts also
// let the connection reuse its compiled statements.
std::string select_messages(std::string_view condition) {
    return "SELECT " + std::string(message_columns) + " FROM messages " + std::string(condition);
}

// The chat's preview follows the message just written, older or not.
void set_chat_preview(Database& database, std::int64_t chat_id, std::string_view text,
                      std::int64_t time) {
    database.prepare("UPDATE chats SET last_message = ?2, last_message_time = ?3 WHERE id = ?1")
        .bind_all(chat_id, text, time)
        .run();
}

}  // namespace

std::int64_t Storage::insert_message(const StoredMessage& message,
                                     std::string_view last_message_text,
                                     std::string_view plaintext) {
    // If the preview update throws, the destructor rolls the inserted row back too. Inside a
    // caller's transaction this is a nested savepoint, and the caller still decides the outcome.
    Transaction transaction(database_);
    auto id = insert_message_quietly(message, plaintext);
    set_chat_preview(database_, message.chat_id, last_message_text, message.timestamp);
    transaction.commit();
    return id;
}

// Adds the row without changing the chat's preview. The plaintext stored is the argument, not
// message.plaintext, and the id, edited_at and is_deleted of the message are not written.
std::int64_t Storage::insert_message_quietly(const StoredMessage& message,
                                             std::string_view plaintext) {
    database_
        .prepare(
            "INSERT INTO messages (chat_id, sender_key, content, content_type, timestamp, status, "
            "reply_to, plaintext, sealed) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
        .bind_all(message.chat_id, message.sender_key, message.content, message.content_type,
                  message.timestamp, message.status, message.reply_to, plaintext, message.sealed)
        .run();
    return database_.last_insert_rowid();
}

std::int64_t Storage::insert_system_message(std::int64_t chat_id, std::string_view text) {
    Transaction transaction(database_);
    // One time serves both the row and the preview, as follow_edit_in_chat_preview compares the
    // two for equality.
    auto now = unix_now();
    database_
        .prepare(
            "INSERT INTO messages (chat_id, sender_key, content, content_type, timestamp, status) "
            "VALUES (?1, 'system', ?2, 'system', ?3, 'delivered')")
        .bind_all(chat_id, text, now)
        .run();
    auto id = database_.last_insert_rowid();
    set_chat_preview(database_, chat_id, text, now);
    transaction.commit();
    return id;
}

std::vector<StoredMessage> Storage::list_messages(std::int64_t chat_id, std::int64_t limit,
                                                  std::optional<MessagesBefore> before) {
    // The newest page, read newest first along idx_messages_chat and turned around.
    const char* where = "WHERE chat_id = ?1 ORDER BY timestamp DESC, id DESC LIMIT ?2";
    // The id breaks ties between messages with the same timestamp. With rows (timestamp, id) of
    // (10, 1), (10, 2) and (10, 3), a limit of 2 and a start before (10, 3), ids 2 and 1 are read
    // and returned as 1, 2. Without an id the start is strictly before the timestamp, so 10 would
    // leave out all three.
    if (before)
        where = before->id
                    ? "WHERE chat_id = ?1 AND (timestamp < ?3 OR (timestamp = ?3 AND id < ?4)) "
                      "ORDER BY timestamp DESC, id DESC LIMIT ?2"
                    : "WHERE chat_id = ?1 AND timestamp < ?3 "
                      "ORDER BY timestamp DESC, id DESC LIMIT ?2";
    auto statement = database_.prepare(select_messages(where));
    statement.bind_all(chat_id, limit);
    // Parameters 3 and 4 exist only in the texts chosen for them above, so the binding follows the
    // same conditions.
    if (before) {
        statement.bind(3, before->timestamp);
        if (before->id)
            statement.bind(4, *before->id);
    }
    auto messages = read_rows(statement, map_message_row);
    std::reverse(messages.begin(), messages.end());
    return messages;
}

std::optional<StoredMessage> Storage::get_message(std::int64_t message_id) {
    auto statement = database_.prepare(select_messages("WHERE id = ?1"));
    statement.bind(1, message_id);
    return read_first_row(statement, map_message_row);
}

// When several rows share the sender and timestamp, the lowest id is the answer.
std::optional<std::int64_t> Storage::find_message_id(std::string_view sender_key,
                                                     std::int64_t timestamp) {
    auto statement = database_.prepare(
        "SELECT id FROM messages WHERE sender_key = ?1 AND timestamp = ?2 ORDER BY id LIMIT 1");
    statement.bind_all(sender_key, timestamp);
    return read_first_integer(statement);
}

bool Storage::has_message_with_content(std::int64_t chat_id, std::int64_t timestamp,
                                       std::string_view content) {
    // The timestamp keeps the look-up on idx_messages_chat however long the chat is.
    auto statement = database_.prepare(
        "SELECT 1 FROM messages WHERE chat_id = ?1 AND timestamp = ?2 AND content = ?3 LIMIT 1");
    return statement.bind_all(chat_id, timestamp, content).step();
}

void Storage::set_message_seal(std::int64_t message_id, std::string_view seal_id) {
    database_.prepare("UPDATE messages SET seal_id = ?2 WHERE id = ?1")
        .bind_all(message_id, seal_id)
        .run();
}

// A soft-deleted message still counts, as its row keeps the seal_id.
bool Storage::has_message_with_seal(std::string_view seal_id) {
    // Found along idx_messages_seal, whose rows all have a seal.
    auto statement = database_.prepare("SELECT 1 FROM messages WHERE seal_id = ?1 LIMIT 1");
    return statement.bind(1, seal_id).step();
}

void Storage::edit_message(std::int64_t message_id, std::string_view new_content) {
    // The plain text follows the edit, or reloads and search would show the old text.
    database_
        .prepare("UPDATE messages SET content = ?2, plaintext = ?2, edited_at = ?3 WHERE id = ?1")
        .bind_all(message_id, new_content, unix_now())
        .run();
}

// Changes the preview only if the message has the highest id in its chat and the preview carries
// its timestamp. In a chat with messages 7 and 9, an edit of 7 leaves the preview alone.
void Storage::follow_edit_in_chat_preview(std::int64_t message_id, std::string_view preview) {
    // The preview is the last message written to the chat, at that message's time.
    database_
        .prepare(
            "UPDATE chats SET last_message = ?2 "
            "WHERE id = (SELECT chat_id FROM messages WHERE id = ?1) "
            "AND last_message_time = (SELECT timestamp FROM messages WHERE id = ?1) "
            "AND ?1 = (SELECT max(id) FROM messages WHERE chat_id = chats.id)")
        .bind_all(message_id, preview)
        .run();
}

// Edits by the pair of sender and timestamp instead of the row id. Every row with that pair is
// changed, and no match is not reported.
void Storage::edit_message_by_ref(std::string_view sender_key, std::int64_t timestamp,
                                  std::string_view new_content) {
    database_
        .prepare(
            "UPDATE messages SET content = ?3, plaintext = ?3, edited_at = ?4 "
            "WHERE sender_key = ?1 AND timestamp = ?2")
        .bind_all(sender_key, timestamp, new_content, unix_now())
        .run();
}

// Clearing plaintext to NULL also takes the message out of search, which skips such rows.
void Storage::soft_delete_message(std::int64_t message_id) {
    // The row stays as a trace; the text goes, also from the quotes of replies.
    database_
        .prepare("UPDATE messages SET is_deleted = 1, content = '', plaintext = NULL WHERE id = ?1")
        .bind(1, message_id)
        .run();
}

void Storage::set_message_status(std::int64_t message_id, DeliveryStatus status) {
    database_.prepare("UPDATE messages SET status = ?2 WHERE id = ?1")
        .bind_all(message_id, to_string(status))
        .run();
}

}  // namespace lumora
