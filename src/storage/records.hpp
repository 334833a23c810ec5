#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace lumora {

// The row records as the UI receives them. Fields stand in the order of their
// JSON form; to_json writes every key, absent values as null.

struct Contact {
    std::int64_t id = 0;
    std::string public_key;
    std::string nickname;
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

    bool operator==(const Contact&) const = default;
};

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
    std::optional<std::string> peer_key;
    std::optional<std::string> group_id;
    std::int64_t created_at = 0;
    std::optional<std::string> last_message;
    std::optional<std::int64_t> last_message_time;
    std::int64_t unread_count = 0;
    std::optional<std::string> group_name;

    bool operator==(const Chat&) const = default;
};

struct StoredMessage {
    std::int64_t id = 0;
    std::int64_t chat_id = 0;
    std::string sender_key;
    std::string content;
    std::string content_type;
    std::int64_t timestamp = 0;
    std::string status;
    std::optional<std::int64_t> reply_to;
    std::optional<std::int64_t> edited_at;
    bool is_deleted = false;
    std::optional<std::string> plaintext;
    // Whether the message came sealed for its recipient (a text or file envelope),
    // so that the service could neither read nor forge it. Stickers and polls
    // travel in the clear: the service can write them in anyone's name, and the
    // chat shows them apart.
    bool sealed = true;

    bool operator==(const StoredMessage&) const = default;
};

struct Reaction {
    std::int64_t id = 0;
    std::int64_t message_id = 0;
    std::string sender_key;
    std::string emoji;
    std::int64_t created_at = 0;

    bool operator==(const Reaction&) const = default;
};

struct GroupMember {
    std::string group_id;
    std::string public_key;
    std::string nickname;
    bool is_admin = false;
    std::int64_t joined_at = 0;

    bool operator==(const GroupMember&) const = default;
};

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
    std::int64_t msg_id = 0;
    std::string payload;
    std::string content_type;
    std::string status;
    std::int64_t attempts = 0;
    std::int64_t next_retry_at = 0;
    std::optional<std::string> last_error;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;

    bool operator==(const OutboxItem&) const = default;
};

void to_json(nlohmann::ordered_json& json, const Contact& contact);
void to_json(nlohmann::ordered_json& json, const ContactRequest& request);
void to_json(nlohmann::ordered_json& json, const Chat& chat);
void to_json(nlohmann::ordered_json& json, const StoredMessage& message);
void to_json(nlohmann::ordered_json& json, const Reaction& reaction);
void to_json(nlohmann::ordered_json& json, const GroupMember& member);
void to_json(nlohmann::ordered_json& json, const SearchHit& hit);
void to_json(nlohmann::ordered_json& json, const OutboxItem& item);

}  // namespace lumora
