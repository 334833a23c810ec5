/*
 * Defines the plain value types for contacts, chats, messages, reactions, group members, search
 * hits and outbox entries, and pairs each with a constexpr table of JSON keys and member pointers.
 * The structs hold data and compare by value; they check nothing themselves. A table is picked by
 * overload on std::type_identity of the record. Struct and table are kept in step by hand, since a
 * member left out of its table still compiles.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "common/json_record_table.hpp"

namespace lumora {

// The row records as the UI receives them, declared to the record kit: json_record::write
// gives every field in the order below, an absent value as null. The page's own
// declarations of them (ui/src/native/records.ts) are checked against these tables.

struct Contact {
    std::int64_t id = 0;
    std::string public_key;
    std::string nickname;
    // An alias that is absent differs from one that is empty: the first is written as null, the
    // second as an empty string.
    std::optional<std::string> local_alias;
    std::string status;
    std::optional<std::string> status_text;
    std::optional<std::int64_t> last_seen;
    std::optional<std::string> notes;
    bool is_blocked = false;
    bool is_favorite = false;
    std::int64_t added_at = 0;
    bool verified = false;
    std::optional<std::string> avatar_data;
    std::optional<std::string> local_folder;

    // Compares member by member in declaration order, so a new member takes part at once. An
    // absent optional equals only another absent one: a missing last_seen is not equal to a
    // last_seen of 0.
    bool operator==(const Contact&) const = default;
};

// The contact_requests table puts no unique constraint on public_key, so several requests may
// share one key. Only id tells them apart.
struct ContactRequest {
    std::int64_t id = 0;
    std::string public_key;
    std::string nickname;
    std::string direction;
    std::string status;
    std::int64_t created_at = 0;

    bool operator==(const ContactRequest&) const = default;
};

struct Chat {
    std::int64_t id = 0;
    std::string chat_type;
    // Nothing in the type or the table's constraints ties these two to chat_type: both, one or
    // neither may be present, so check before dereferencing.
    std::optional<std::string> peer_key;
    std::optional<std::string> group_id;
    std::int64_t created_at = 0;
    std::optional<std::string> last_message;
    std::optional<std::int64_t> last_message_time;
    std::int64_t unread_count = 0;
    // The chats table has no column of this name, so whoever fills the record has to take the name
    // from elsewhere.
    std::optional<std::string> group_name;

    bool operator==(const Chat&) const = default;
};

// Carries less than the messages table holds: the seal_id column, used to recognise a redelivered
// envelope, has no member here.
struct StoredMessage {
    std::int64_t id = 0;
    std::int64_t chat_id = 0;
    std::string sender_key;
    std::string content;
    std::string content_type;
    std::int64_t timestamp = 0;
    std::string status;
    // A local messages.id, as the schema's foreign key requires, so it means nothing outside this
    // database.
    std::optional<std::int64_t> reply_to;
    std::optional<std::int64_t> edited_at;
    bool is_deleted = false;
    // For file, image and audio messages this column holds a JSON file record, not readable text;
    // the search index takes only its file_name. For other content types the index uses the value
    // as it stands.
    std::optional<std::string> plaintext;
    // Whether the message came sealed for its recipient (a text or file envelope),
    // so that the service could neither read nor forge it. Stickers and polls
    // travel in the clear: the service can write them in anyone's name, and the
    // chat shows them apart.
    bool sealed = true;

    bool operator==(const StoredMessage&) const = default;
};

// One sender may have several reactions on one message, but each with a different emoji, because
// the table is unique over message_id, sender_key and emoji. Here sender_key is the one who
// reacted, not the author of the message.
struct Reaction {
    std::int64_t id = 0;
    std::int64_t message_id = 0;
    std::string sender_key;
    std::string emoji;
    std::int64_t created_at = 0;

    bool operator==(const Reaction&) const = default;
};

// There is no id: a member is identified by group_id and public_key together, the table's primary
// key. The same public_key can therefore appear once in each of several groups.
struct GroupMember {
    std::string group_id;
    std::string public_key;
    std::string nickname;
    bool is_admin = false;
    std::int64_t joined_at = 0;

    bool operator==(const GroupMember&) const = default;
};

// Joins facts about a message with facts about its chat, so a hit can be shown and opened without
// a second lookup. msg_id is the message's id and chat_id the chat's.
struct SearchHit {
    std::int64_t msg_id = 0;
    std::int64_t chat_id = 0;
    std::string sender_key;
    // The matched text: a text message's plain text, a file's name.
    std::string plaintext;
    std::int64_t timestamp = 0;
    std::string content_type;
    std::string chat_type;
    std::optional<std::string> peer_key;
    std::optional<std::string> group_id;

    bool operator==(const SearchHit&) const = default;
};

struct OutboxItem {
    std::int64_t id = 0;
    std::string kind;
    std::string target;
    // The outbox table declares no foreign key for this id, so the database itself does not remove
    // an item when its message row is deleted.
    std::int64_t msg_id = 0;
    std::string payload;
    std::string content_type;
    std::string status;
    std::int64_t attempts = 0;
    // Indexed together with status in the schema, so items of one status can be found by retry
    // time without scanning the table.
    std::int64_t next_retry_at = 0;
    std::optional<std::string> last_error;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
    // The name in the file record of the row's message, for the transfer window's
    // listing (`Storage::list_outbox`); nothing for text and for other reads.
    std::optional<std::string> file_name;

    bool operator==(const OutboxItem&) const = default;
};

// The argument is an empty tag that only selects the overload, so a table can be had at compile
// time without building a record. Argument-dependent lookup finds it through the record's
// namespace, which is why it stands in lumora beside the struct.
constexpr auto json_record_table(std::type_identity<Contact>) {
    using namespace json_record;
    // Plain members are listed as required and std::optional members as optional. Changing a
    // member's type between the two means changing its entry as well.
    return table(
        Options{}, required("id", &Contact::id), required("public_key", &Contact::public_key),
        required("nickname", &Contact::nickname), optional("local_alias", &Contact::local_alias),
        required("status", &Contact::status), optional("status_text", &Contact::status_text),
        optional("last_seen", &Contact::last_seen), optional("notes", &Contact::notes),
        required("is_blocked", &Contact::is_blocked),
        required("is_favorite", &Contact::is_favorite), required("added_at", &Contact::added_at),
        required("verified", &Contact::verified), optional("avatar_data", &Contact::avatar_data),
        optional("local_folder", &Contact::local_folder));
}

constexpr auto json_record_table(std::type_identity<ContactRequest>) {
    using namespace json_record;
    // The using directive above stays inside the function, so short names such as required and
    // table do not spill into lumora for everyone who includes this header.
    return table(Options{}, required("id", &ContactRequest::id),
                 required("public_key", &ContactRequest::public_key),
                 required("nickname", &ContactRequest::nickname),
                 required("direction", &ContactRequest::direction),
                 required("status", &ContactRequest::status),
                 required("created_at", &ContactRequest::created_at));
}

constexpr auto json_record_table(std::type_identity<Chat>) {
    using namespace json_record;
    return table(
        Options{}, required("id", &Chat::id), required("chat_type", &Chat::chat_type),
        optional("peer_key", &Chat::peer_key), optional("group_id", &Chat::group_id),
        required("created_at", &Chat::created_at), optional("last_message", &Chat::last_message),
        optional("last_message_time", &Chat::last_message_time),
        required("unread_count", &Chat::unread_count), optional("group_name", &Chat::group_name));
}

constexpr auto json_record_table(std::type_identity<StoredMessage>) {
    using namespace json_record;
    // sealed is the only entry in these tables that is neither required nor optional; the member
    // it names starts out true.
    return table(
        Options{}, required("id", &StoredMessage::id), required("chat_id", &StoredMessage::chat_id),
        required("sender_key", &StoredMessage::sender_key),
        required("content", &StoredMessage::content),
        required("content_type", &StoredMessage::content_type),
        required("timestamp", &StoredMessage::timestamp),
        required("status", &StoredMessage::status), optional("reply_to", &StoredMessage::reply_to),
        optional("edited_at", &StoredMessage::edited_at),
        required("is_deleted", &StoredMessage::is_deleted),
        optional("plaintext", &StoredMessage::plaintext),
        or_default("sealed", &StoredMessage::sealed));
}

constexpr auto json_record_table(std::type_identity<Reaction>) {
    using namespace json_record;
    // The key strings are what the page sees. Renaming a C++ member leaves the output as it was,
    // while changing a string here breaks the match with the page's declarations.
    return table(Options{}, required("id", &Reaction::id),
                 required("message_id", &Reaction::message_id),
                 required("sender_key", &Reaction::sender_key), required("emoji", &Reaction::emoji),
                 required("created_at", &Reaction::created_at));
}

constexpr auto json_record_table(std::type_identity<GroupMember>) {
    using namespace json_record;
    // Both group_id and public_key are needed by a reader to tell members apart, as no single key
    // is unique.
    return table(Options{}, required("group_id", &GroupMember::group_id),
                 required("public_key", &GroupMember::public_key),
                 required("nickname", &GroupMember::nickname),
                 required("is_admin", &GroupMember::is_admin),
                 required("joined_at", &GroupMember::joined_at));
}

constexpr auto json_record_table(std::type_identity<SearchHit>) {
    using namespace json_record;
    // The message's id goes out as msg_id here but as id in StoredMessage, so a reader matching
    // hits to messages has to compare the two different keys.
    return table(
        Options{}, required("msg_id", &SearchHit::msg_id), required("chat_id", &SearchHit::chat_id),
        required("sender_key", &SearchHit::sender_key),
        required("plaintext", &SearchHit::plaintext), required("timestamp", &SearchHit::timestamp),
        required("content_type", &SearchHit::content_type),
        required("chat_type", &SearchHit::chat_type), optional("peer_key", &SearchHit::peer_key),
        optional("group_id", &SearchHit::group_id));
}

constexpr auto json_record_table(std::type_identity<OutboxItem>) {
    using namespace json_record;
    // last_error and file_name are the only entries that may be null.
    return table(Options{}, required("id", &OutboxItem::id), required("kind", &OutboxItem::kind),
                 required("target", &OutboxItem::target), required("msg_id", &OutboxItem::msg_id),
                 required("payload", &OutboxItem::payload),
                 required("content_type", &OutboxItem::content_type),
                 required("status", &OutboxItem::status),
                 required("attempts", &OutboxItem::attempts),
                 required("next_retry_at", &OutboxItem::next_retry_at),
                 optional("last_error", &OutboxItem::last_error),
                 required("created_at", &OutboxItem::created_at),
                 required("updated_at", &OutboxItem::updated_at),
                 optional("file_name", &OutboxItem::file_name));
}

}  // namespace lumora
