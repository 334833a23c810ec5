/*
 * Stores, removes and lists the emoji reactions on messages. The by-reference forms serve callers
 * that know a message only by its author and timestamp: they look up the local id and pass it on
 * to the plain forms. Listing joins reactions to messages and turns the rows into records through
 * the shared row reader.
 */
#include "common/clock.hpp"
#include "storage/row_reader.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

// Each read takes the next column, so this order has to match the SELECT in list_reactions.
// Swapping the two leading ids would still pass the type checks and give wrong records.
Reaction map_reaction_row(RowReader& row) {
    Reaction reaction;
    reaction.id = row.integer();
    reaction.message_id = row.integer();
    reaction.sender_key = row.text();
    reaction.emoji = row.text();
    reaction.created_at = row.integer();
    return reaction;
}

}  // namespace

void Storage::add_reaction(std::int64_t message_id, std::string_view sender_key,
                           std::string_view emoji) {
    // The conflict target is the table's UNIQUE triple. A repeated reaction changes nothing and
    // keeps its first id and created_at.
    database_
        .prepare(
            "INSERT INTO message_reactions (message_id, sender_key, emoji, created_at) "
            "VALUES (?1, ?2, ?3, ?4) ON CONFLICT(message_id, sender_key, emoji) DO NOTHING")
        .bind_all(message_id, sender_key, emoji, unix_now())
        .run();
}

void Storage::remove_reaction(std::int64_t message_id, std::string_view sender_key,
                              std::string_view emoji) {
    database_
        .prepare(
            "DELETE FROM message_reactions WHERE message_id = ?1 AND sender_key = ?2 AND emoji = "
            "?3")
        .bind_all(message_id, sender_key, emoji)
        .run();
}

void Storage::add_reaction_by_ref(std::string_view message_sender_key,
                                  std::int64_t message_timestamp, std::string_view reacting_key,
                                  std::string_view emoji) {
    // With no matching message nothing is stored, and the caller is not told.
    if (auto id = find_message_id(message_sender_key, message_timestamp)) {
        add_reaction(*id, reacting_key, emoji);
    }
}

void Storage::remove_reaction_by_ref(std::string_view message_sender_key,
                                     std::int64_t message_timestamp, std::string_view reacting_key,
                                     std::string_view emoji) {
    if (auto id = find_message_id(message_sender_key, message_timestamp)) {
        remove_reaction(*id, reacting_key, emoji);
    }
}

std::vector<Reaction> Storage::list_reactions(std::int64_t chat_id) {
    // Reactions carry no chat id, so the join supplies it; a reaction whose message row is gone
    // drops out.
    auto statement = database_.prepare(
        "SELECT r.id, r.message_id, r.sender_key, r.emoji, r.created_at "
        "FROM message_reactions r JOIN messages m ON m.id = r.message_id "
        "WHERE m.chat_id = ?1 ORDER BY r.id");
    statement.bind(1, chat_id);
    return read_rows(statement, map_reaction_row);
}

}  // namespace lumora
