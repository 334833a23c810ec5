/*
 * Converts the storage records to nlohmann ordered_json by hand-written key lists. The library
 * finds these to_json overloads by argument-dependent lookup when a record, or a container of
 * records, is turned into ordered_json. They take ordered_json by reference, so they do not serve
 * the plain nlohmann::json type. Keys come out in the order they are first assigned.
 */
#include "storage/records.hpp"

namespace lumora {
namespace {

template <typename T>
nlohmann::ordered_json nullable(const std::optional<T>& value) {
    // Both branches are wrapped because a value and nullptr share no common type. Only absence
    // gives null: an empty string stays "" and a 0 stays 0. Parentheses matter too, since braces
    // could build an array around the value.
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

void to_json(nlohmann::ordered_json& json, const Contact& contact) {
    // Replaces whatever the target held, so no earlier keys survive and the order starts afresh.
    json = nlohmann::ordered_json::object();
    json["id"] = contact.id;
    json["public_key"] = contact.public_key;
    json["nickname"] = contact.nickname;
    json["local_alias"] = nullable(contact.local_alias);
    json["status"] = contact.status;
    json["status_text"] = nullable(contact.status_text);
    json["last_seen"] = nullable(contact.last_seen);
    json["notes"] = nullable(contact.notes);
    json["is_blocked"] = contact.is_blocked;
    json["is_favorite"] = contact.is_favorite;
    json["added_at"] = contact.added_at;
    json["verified"] = contact.verified;
    json["avatar_data"] = nullable(contact.avatar_data);
    json["local_folder"] = nullable(contact.local_folder);
}

void to_json(nlohmann::ordered_json& json, const ContactRequest& request) {
    json = nlohmann::ordered_json::object();
    json["id"] = request.id;
    json["public_key"] = request.public_key;
    json["nickname"] = request.nickname;
    json["direction"] = request.direction;
    json["status"] = request.status;
    json["created_at"] = request.created_at;
}

void to_json(nlohmann::ordered_json& json, const Chat& chat) {
    json = nlohmann::ordered_json::object();
    json["id"] = chat.id;
    json["chat_type"] = chat.chat_type;
    json["peer_key"] = nullable(chat.peer_key);
    json["group_id"] = nullable(chat.group_id);
    json["created_at"] = chat.created_at;
    json["last_message"] = nullable(chat.last_message);
    // Null means no time is recorded, which a reader can tell from a time of 0.
    json["last_message_time"] = nullable(chat.last_message_time);
    json["unread_count"] = chat.unread_count;
    json["group_name"] = nullable(chat.group_name);
}

void to_json(nlohmann::ordered_json& json, const StoredMessage& message) {
    json = nlohmann::ordered_json::object();
    json["id"] = message.id;
    json["chat_id"] = message.chat_id;
    // The library's dump throws by default on text that is not UTF-8. Strings read through
    // RowReader have passed that check; strings from elsewhere need it before they reach a record.
    json["sender_key"] = message.sender_key;
    json["content"] = message.content;
    json["content_type"] = message.content_type;
    json["timestamp"] = message.timestamp;
    json["status"] = message.status;
    json["reply_to"] = nullable(message.reply_to);
    json["edited_at"] = nullable(message.edited_at);
    json["is_deleted"] = message.is_deleted;
    json["plaintext"] = nullable(message.plaintext);
    json["sealed"] = message.sealed;
}

void to_json(nlohmann::ordered_json& json, const Reaction& reaction) {
    // The ids go out as JSON integers. JavaScript numbers hold these exactly only up to
    // 9007199254740991.
    json = nlohmann::ordered_json::object();
    json["id"] = reaction.id;
    json["message_id"] = reaction.message_id;
    json["sender_key"] = reaction.sender_key;
    json["emoji"] = reaction.emoji;
    json["created_at"] = reaction.created_at;
}

void to_json(nlohmann::ordered_json& json, const GroupMember& member) {
    json = nlohmann::ordered_json::object();
    json["group_id"] = member.group_id;
    json["public_key"] = member.public_key;
    json["nickname"] = member.nickname;
    // Goes out as true or false, although the table stores an integer.
    json["is_admin"] = member.is_admin;
    json["joined_at"] = member.joined_at;
}

void to_json(nlohmann::ordered_json& json, const SearchHit& hit) {
    json = nlohmann::ordered_json::object();
    // The key stays msg_id, not id, matching the record table for hits.
    json["msg_id"] = hit.msg_id;
    json["chat_id"] = hit.chat_id;
    json["sender_key"] = hit.sender_key;
    json["plaintext"] = hit.plaintext;
    json["timestamp"] = hit.timestamp;
    json["content_type"] = hit.content_type;
    json["chat_type"] = hit.chat_type;
    json["peer_key"] = nullable(hit.peer_key);
    json["group_id"] = nullable(hit.group_id);
}

void to_json(nlohmann::ordered_json& json, const OutboxItem& item) {
    json = nlohmann::ordered_json::object();
    json["id"] = item.id;
    json["kind"] = item.kind;
    json["target"] = item.target;
    json["msg_id"] = item.msg_id;
    // Written as one JSON string, even if its text is itself JSON: {"a":1} goes out quoted and
    // escaped, not as a nested object.
    json["payload"] = item.payload;
    json["content_type"] = item.content_type;
    json["status"] = item.status;
    json["attempts"] = item.attempts;
    json["next_retry_at"] = item.next_retry_at;
    json["last_error"] = nullable(item.last_error);
    json["created_at"] = item.created_at;
    json["updated_at"] = item.updated_at;
}

}  // namespace lumora
