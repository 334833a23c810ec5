/*
 * Stores the chats, direct and group, together with their unread counters and the read status of
 * their messages. A group's name is not in its chat row but in the settings, under a key made from
 * the group id; creating the chat writes it, listing joins it in and deleting the group removes
 * it. Changes that span several tables run in a Transaction, and these nest, so `delete_group` can
 * call `delete_chat` inside its own.
 */
#include <algorithm>
#include <limits>
#include <string>

#include "common/clock.hpp"
#include "storage/database_error.hpp"
#include "storage/row_reader.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

// The query in `list_chats` spells out the same prefix, so the two must change together. Group
// "ab12" has the key "group_name_ab12".
std::string group_name_key(std::string_view group_id) {
    return "group_name_" + std::string(group_id);
}

// Reads the columns in the order `list_chats` selects them; a column added to one must be added at
// the same place in the other.
Chat map_chat_row(RowReader& row) {
    Chat chat;
    chat.id = row.integer();
    chat.chat_type = row.text();
    chat.peer_key = row.optional_text();
    chat.group_id = row.optional_text();
    chat.created_at = row.integer();
    chat.last_message = row.optional_text();
    chat.last_message_time = row.optional_integer();
    chat.unread_count = row.integer();
    chat.group_name = row.lenient_text();
    return chat;
}

}  // namespace

std::vector<Chat> Storage::list_chats() {
    // The left join keeps direct chats and groups without a stored name. A chat without messages
    // sorts by its creation time: one created at 500 stands above one whose last message came at
    // 400.
    auto statement = database_.prepare(
        "SELECT c.id, c.chat_type, c.peer_key, c.group_id, c.created_at, c.last_message, "
        "c.last_message_time, c.unread_count, s.value "
        "FROM chats c LEFT JOIN settings s "
        "ON c.chat_type = 'group' AND s.key = 'group_name_' || c.group_id "
        "ORDER BY coalesce(c.last_message_time, c.created_at) DESC, c.id DESC");
    return read_rows(statement, map_chat_row);
}

// Should several rows match, the lowest id wins, so repeated calls agree on the same chat.
std::optional<std::int64_t> Storage::find_direct_chat(std::string_view peer_key) {
    auto statement = database_.prepare(
        "SELECT id FROM chats WHERE chat_type = 'direct' AND peer_key = ?1 ORDER BY id LIMIT 1");
    statement.bind(1, peer_key);
    return read_first_integer(statement);
}

std::int64_t Storage::get_or_create_direct_chat(std::string_view peer_key) {
    if (auto id = find_direct_chat(peer_key))
        return *id;
    database_
        .prepare(
            "INSERT INTO chats (chat_type, peer_key, created_at, unread_count) "
            "VALUES ('direct', ?1, ?2, 0)")
        .bind_all(peer_key, unix_now())
        .run();
    return database_.last_insert_rowid();
}

// The name is written even when the chat already exists, so calling this again renames the group.
// If either write throws, both are rolled back.
std::int64_t Storage::get_or_create_group_chat(std::string_view group_id,
                                               std::string_view group_name) {
    Transaction transaction(database_);
    auto id = find_group_chat(group_id);
    if (!id) {
        database_
            .prepare(
                "INSERT INTO chats (chat_type, group_id, created_at, unread_count) "
                "VALUES ('group', ?1, ?2, 0)")
            .bind_all(group_id, unix_now())
            .run();
        // Read before the setting is stored, because an insert there could replace the
        // connection's last row id.
        id = database_.last_insert_rowid();
    }
    set_setting(group_name_key(group_id), group_name);
    transaction.commit();
    return *id;
}

std::optional<std::int64_t> Storage::find_group_chat(std::string_view group_id) {
    auto statement = database_.prepare(
        "SELECT id FROM chats WHERE chat_type = 'group' AND group_id = ?1 ORDER BY id LIMIT 1");
    statement.bind(1, group_id);
    return read_first_integer(statement);
}

std::optional<std::string> Storage::chat_peer_key(std::int64_t chat_id) {
    auto statement = database_.prepare("SELECT peer_key FROM chats WHERE id = ?1");
    statement.bind(1, chat_id);
    // The outer optional tells whether the row exists, the inner one whether its key is null. Both
    // cases come out as no key.
    auto peer_key = read_first_row(statement, [](RowReader& row) { return row.optional_text(); });
    return peer_key.value_or(std::nullopt);
}

void Storage::delete_chat(std::int64_t chat_id) {
    // Reactions and replies point at messages, messages at the chat: delete in that order.
    Transaction transaction(database_);
    database_
        .prepare(
            "DELETE FROM message_reactions "
            "WHERE message_id IN (SELECT id FROM messages WHERE chat_id = ?1)")
        .bind(1, chat_id)
        .run();
    database_.prepare("DELETE FROM messages WHERE chat_id = ?1").bind(1, chat_id).run();
    database_.prepare("DELETE FROM chats WHERE id = ?1").bind(1, chat_id).run();
    transaction.commit();
}

void Storage::delete_group(std::string_view group_id) {
    Transaction transaction(database_);
    std::optional<std::int64_t> chat_id;
    try {
        chat_id = find_group_chat(group_id);
    } catch (const DatabaseError&) {
        // Without a chat to find, the members and the name still go.
    }
    // The commit inside `delete_chat` releases only the inner savepoint, so a failure further down
    // still brings the chat back.
    if (chat_id)
        delete_chat(*chat_id);
    database_.prepare("DELETE FROM group_members WHERE group_id = ?1").bind(1, group_id).run();
    database_.prepare("DELETE FROM settings WHERE key = ?1")
        .bind(1, group_name_key(group_id))
        .run();
    transaction.commit();
}

// A null counter counts as 0; without the coalesce, null + 1 would stay null for good.
void Storage::bump_unread(std::int64_t chat_id) {
    database_.prepare("UPDATE chats SET unread_count = coalesce(unread_count, 0) + 1 WHERE id = ?1")
        .bind(1, chat_id)
        .run();
}

// Touches only messages from others, since the status of one's own messages tells what the peer
// has read. Statuses and counter change in one transaction so that they cannot disagree.
void Storage::mark_chat_read(std::int64_t chat_id, std::string_view own_public_key) {
    Transaction transaction(database_);
    database_
        .prepare(
            "UPDATE messages SET status = 'read' "
            "WHERE chat_id = ?1 AND sender_key <> ?2 AND status <> 'read'")
        .bind_all(chat_id, own_public_key)
        .run();
    database_.prepare("UPDATE chats SET unread_count = 0 WHERE id = ?1").bind(1, chat_id).run();
    transaction.commit();
}

std::uint32_t Storage::total_unread() {
    auto statement = database_.prepare("SELECT coalesce(sum(unread_count), 0) FROM chats");
    if (!statement.step())
        return 0;
    // Clamped because a plain cast would wrap: a sum of 5000000000 gives 4294967295 here instead
    // of 705032704, and a negative sum gives 0.
    auto sum = statement.column_int64(0);
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(sum, 0, std::numeric_limits<std::uint32_t>::max()));
}

// Moves only 'sent' and 'delivered' messages on to 'read'; other statuses stay as they are, and so
// does the chat's unread counter.
void Storage::mark_read_by_peer(std::string_view peer_key) {
    std::optional<std::int64_t> chat_id;
    try {
        chat_id = find_direct_chat(peer_key);
    } catch (const DatabaseError&) {
        // A receipt for a chat that cannot be found has nothing to mark.
    }
    if (!chat_id)
        return;
    database_
        .prepare(
            "UPDATE messages SET status = 'read' "
            "WHERE chat_id = ?1 AND status IN ('sent', 'delivered')")
        .bind(1, *chat_id)
        .run();
}

}  // namespace lumora
