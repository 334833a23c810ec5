// The service's names of local chats and messages: the service knows a chat and a
// message by ids of its own, which pins and polls need and which no local id can
// stand for.
#include "storage/database_error.hpp"
#include "storage/row_reader.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

// Shared by the two lookups that answer a service id; the caller binds the parameters first, since
// this already steps the statement.
std::optional<std::string> read_first_text(Statement& statement) {
    return read_first_row(statement, [](RowReader& row) { return row.text(); });
}

}  // namespace

std::optional<std::string> Storage::chat_service_id(std::int64_t chat_id) {
    auto statement =
        database_.prepare("SELECT service_chat_id FROM chat_service_ids WHERE chat_id = ?1");
    statement.bind(1, chat_id);
    return read_first_text(statement);
}

std::optional<std::int64_t> Storage::chat_with_service_id(std::string_view service_chat_id) {
    auto statement =
        database_.prepare("SELECT chat_id FROM chat_service_ids WHERE service_chat_id = ?1");
    statement.bind(1, service_chat_id);
    return read_first_integer(statement);
}

// Keeps the pairing one to one from both sides: the delete frees the service id from any other
// chat, the upsert replaces this chat's own id. With chat 5 bound to "a", binding chat 7 to "a"
// removes the row of 5 and adds (7, "a"); binding 7 to "b" afterwards only updates that row.
void Storage::set_chat_service_id(std::int64_t chat_id, std::string_view service_chat_id) {
    Transaction transaction(database_);
    // The service id may have named another chat before (a chat deleted and made again).
    database_.prepare("DELETE FROM chat_service_ids WHERE service_chat_id = ?1 AND chat_id <> ?2")
        .bind_all(service_chat_id, chat_id)
        .run();
    // The conflict clause covers chat_id alone, so the other chat's row has to be gone before this
    // runs.
    database_
        .prepare(
            "INSERT INTO chat_service_ids (chat_id, service_chat_id) VALUES (?1, ?2) "
            "ON CONFLICT(chat_id) DO UPDATE SET service_chat_id = excluded.service_chat_id")
        .bind_all(chat_id, service_chat_id)
        .run();
    transaction.commit();
}

void Storage::set_message_service_id(std::int64_t message_id, std::string_view kind,
                                     std::string_view service_id) {
    Transaction transaction(database_);
    // Frees the service id from another message of the same chat and kind; the same id in another
    // chat stays. For an unknown message the subquery is NULL, the comparison is never true and
    // nothing is deleted.
    database_
        .prepare(
            "DELETE FROM message_service_ids WHERE kind = ?2 AND service_id = ?3 "
            "AND message_id <> ?1 AND chat_id = (SELECT chat_id FROM messages WHERE id = ?1)")
        .bind_all(message_id, kind, service_id)
        .run();
    // Taking chat_id from the messages row keeps the two tables in agreement, and an unknown
    // message selects nothing to insert. The conflict is on message_id alone, so a message holds
    // one row: binding it under "poll" replaces what it had under "message".
    database_
        .prepare(
            "INSERT INTO message_service_ids (message_id, chat_id, kind, service_id) "
            "SELECT id, chat_id, ?2, ?3 FROM messages WHERE id = ?1 "
            "ON CONFLICT(message_id) DO UPDATE SET kind = excluded.kind, "
            "service_id = excluded.service_id")
        .bind_all(message_id, kind, service_id)
        .run();
    // An upsert counts one change whether it inserted or updated, so zero means the SELECT found
    // no message. The count is that of the latest write, so no other statement may come between.
    // The throw leaves before the commit.
    if (database_.changes() == 0)
        throw Error("No message " + std::to_string(message_id));
    transaction.commit();
}

// A message bound under one kind answers nothing for another, even though it has a row.
std::optional<std::string> Storage::message_service_id(std::int64_t message_id,
                                                       std::string_view kind) {
    auto statement = database_.prepare(
        "SELECT service_id FROM message_service_ids WHERE message_id = ?1 AND kind = ?2");
    statement.bind_all(message_id, kind);
    return read_first_text(statement);
}

// A service id is unique only within a chat and kind, so all three values are needed to name one
// message.
std::optional<std::int64_t> Storage::message_with_service_id(std::int64_t chat_id,
                                                             std::string_view kind,
                                                             std::string_view service_id) {
    auto statement = database_.prepare(
        "SELECT message_id FROM message_service_ids "
        "WHERE chat_id = ?1 AND kind = ?2 AND service_id = ?3");
    statement.bind_all(chat_id, kind, service_id);
    return read_first_integer(statement);
}

std::vector<std::int64_t> Storage::messages_with_service_id(std::int64_t chat_id,
                                                            std::string_view kind) {
    auto statement = database_.prepare(
        "SELECT message_id FROM message_service_ids WHERE chat_id = ?1 AND kind = ?2 "
        "ORDER BY message_id");
    statement.bind_all(chat_id, kind);
    return read_rows(statement, [](RowReader& row) { return row.integer(); });
}

// An unknown id updates no row and raises no error, unlike set_message_service_id.
void Storage::replace_message_record(std::int64_t message_id, std::string_view text) {
    database_.prepare("UPDATE messages SET content = ?2, plaintext = ?2 WHERE id = ?1")
        .bind_all(message_id, text)
        .run();
}

}  // namespace lumora
