#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/database.hpp"
#include "storage/delivery_status.hpp"
#include "storage/records.hpp"

namespace lumora {

using DatabaseKey = std::array<std::uint8_t, 32>;

// The handle on the encrypted database: one connection, one method per query.
// The connection is opened without SQLite's own mutex, so every call must be
// made under the application's storage lock. Each table family's queries live
// in a file of their own (settings_queries.cpp, contact_queries.cpp, ...).
//
// Every method throws lumora::Error (DatabaseError for the engine's failures).
// Times written as "now" are lumora::unix_now(). A method that writes more than
// once does it in one Transaction; callers may hold their own around several
// methods, since transactions nest.
// Where an older page of a chat ends: messages strictly older than `timestamp`
// or, with `id`, also those of the same second with a smaller id. Timestamps are
// whole seconds, so a page that ends by its second alone would skip the rest of
// that second's messages.
struct MessagesBefore {
    std::int64_t timestamp = 0;
    std::optional<std::int64_t> id;
};

class Storage {
  public:
    // Opens (creating when missing) the database at the path with the raw key,
    // converting a plaintext database first.
    static Storage open(const std::string& path, const DatabaseKey& key);

    Storage(Storage&&) noexcept = default;
    Storage& operator=(Storage&&) noexcept = default;

    // For callers that hold one transaction around several methods.
    Database& database() { return database_; }

    // Settings.
    std::optional<std::string> get_setting(std::string_view key);
    void set_setting(std::string_view key, std::string_view value);
    // The user's private notes of one meeting, kept among the settings: empty
    // when there are none; storing empty notes removes them.
    std::string meeting_notes(std::string_view meeting_id);
    void set_meeting_notes(std::string_view meeting_id, std::string_view notes);
    // Every meeting's notes, on sign-out.
    void remove_all_meeting_notes();
    // The account's e-mail address the page remembers after an e-mail sign-in
    // or registration (possibly empty); absent when none was remembered.
    std::optional<std::string> remembered_email();
    void set_remembered_email(std::string_view email);

    // Drafts: the unsent text of a chat, as typed. A chat's draft goes with the
    // chat (the table's foreign key cascades).
    // Empty when the chat has none.
    std::string draft(std::int64_t chat_id);
    // Stores the text as the chat's draft; an empty text removes it. False,
    // and nothing stored, for a text given to no chat that exists.
    bool set_draft(std::int64_t chat_id, std::string_view text);
    // Every chat's draft, on sign-out.
    void remove_all_drafts();

    // Contacts. The list leaves blocked contacts out and orders by presence
    // (online, away, busy, the rest), then by nickname without regard to ASCII case.
    std::vector<Contact> list_contacts();
    // The blocked contacts, by nickname without regard to ASCII case: the one
    // place where the user finds them again to unblock them.
    std::vector<Contact> list_blocked_contacts();
    // Inserts the contact; for a known public key updates only nickname, status,
    // status text, last seen and verified. Never writes id, avatar or folder.
    void upsert_contact(const Contact& contact);
    void delete_contact(std::string_view public_key);
    bool is_known_unblocked_contact(std::string_view public_key);
    // How the user knows an unblocked contact: its alias, else its nickname.
    std::optional<std::string> contact_name(std::string_view public_key);
    bool is_blocked_contact(std::string_view public_key);
    void set_contact_avatar(std::string_view public_key, std::string_view avatar_data);
    void set_contact_folder(std::string_view public_key, const std::optional<std::string>& folder);
    // The service's verified mark, for a blocked contact too.
    void set_contact_verified(std::string_view public_key, bool verified);
    void update_contact_local(std::string_view public_key,
                              const std::optional<std::string>& local_alias,
                              const std::optional<std::string>& notes, bool is_favorite,
                              bool is_blocked);
    void update_contact_presence(std::string_view public_key, std::string_view status,
                                 const std::optional<std::string>& status_text);

    // Contact requests.
    // Pending incoming requests, newest first.
    std::vector<ContactRequest> list_incoming_requests();
    // The id of the pending request with this key and direction, else of a new one.
    std::int64_t add_contact_request(std::string_view public_key, std::string_view nickname,
                                     std::string_view direction);
    // Sets the status of every request with this key, whatever its direction.
    void set_request_status(std::string_view public_key, std::string_view status);
    bool has_pending_outgoing_request(std::string_view public_key);

    // Chats. The list is most recent first, by last message time, or creation
    // time for a chat without messages.
    std::vector<Chat> list_chats();
    std::int64_t get_or_create_direct_chat(std::string_view peer_key);
    // Creates the group's chat when missing and stores (replaces) its name.
    std::int64_t get_or_create_group_chat(std::string_view group_id, std::string_view group_name);
    std::optional<std::int64_t> find_group_chat(std::string_view group_id);
    std::optional<std::int64_t> find_direct_chat(std::string_view peer_key);
    // Absent for an unknown chat and for a chat without peer (a group).
    std::optional<std::string> chat_peer_key(std::int64_t chat_id);
    // Deletes the chat with its messages and their reactions. Outbox rows,
    // group members and the group name stay.
    void delete_chat(std::int64_t chat_id);
    // Deletes the group's chat (when there is one), its members and its name.
    void delete_group(std::string_view group_id);
    void bump_unread(std::int64_t chat_id);
    // Marks read the chat's messages the user received (sender other than
    // own_public_key) and zeroes its unread count; the user's own messages keep
    // their delivery status.
    void mark_chat_read(std::int64_t chat_id, std::string_view own_public_key);
    std::uint32_t total_unread();
    // A peer's read receipt: marks read the "sent" and "delivered" messages of
    // the direct chat with that peer; no chat is no error.
    void mark_read_by_peer(std::string_view peer_key);

    // Messages.
    // Uses the record's chat_id, sender_key, content, content_type, timestamp,
    // status and reply_to, and makes last_message_text the chat's preview at the
    // message's timestamp. Returns the new id.
    std::int64_t insert_message(const StoredMessage& message, std::string_view last_message_text,
                                std::string_view plaintext);
    // Stores the message without touching the chat's preview, time or place in
    // the list. Returns the new id.
    std::int64_t insert_message_quietly(const StoredMessage& message, std::string_view plaintext);
    // A "system" message at now, never found by search; also the chat's preview.
    std::int64_t insert_system_message(std::int64_t chat_id, std::string_view text);
    // The newest `limit` messages (older than `before` when given), returned
    // oldest first; equal timestamps in id order.
    std::vector<StoredMessage> list_messages(std::int64_t chat_id, std::int64_t limit,
                                             std::optional<MessagesBefore> before = std::nullopt);
    std::optional<StoredMessage> get_message(std::int64_t message_id);
    std::optional<std::int64_t> find_message_id(std::string_view sender_key,
                                                std::int64_t timestamp);
    // Whether the chat already holds a message of this timestamp with exactly
    // this content (a redelivered envelope).
    bool has_message_with_content(std::int64_t chat_id, std::int64_t timestamp,
                                  std::string_view content);
    // The seal id names an incoming envelope by what its signature covers.
    void set_message_seal(std::int64_t message_id, std::string_view seal_id);
    bool has_message_with_seal(std::string_view seal_id);
    // Sets content and plaintext to the new text and edited_at to now.
    void edit_message(std::int64_t message_id, std::string_view new_content);
    void edit_message_by_ref(std::string_view sender_key, std::int64_t timestamp,
                             std::string_view new_content);
    // The chat's preview takes the edited text when the message is the one the
    // preview shows (the last written to its chat); any other edit leaves it.
    void follow_edit_in_chat_preview(std::int64_t message_id, std::string_view preview);
    // Keeps the row, marked deleted, with empty content and no plaintext.
    void soft_delete_message(std::int64_t message_id);
    void set_message_status(std::int64_t message_id, DeliveryStatus status);
    // Messages that are not deleted and contain the query as literal text,
    // newest first: a text message by its plain text, a file, picture or voice
    // message by its file name. ASCII letters match in any case.
    std::vector<SearchHit> search_messages(std::string_view query, std::int64_t limit);
    // Adds up to `rows` messages stored before the search index existed to it, in
    // one transaction; answers whether any remain. Search finds the same either
    // way, through the index once none remain.
    bool index_messages_for_search(std::int64_t rows);

    // Reactions. Adding an existing reaction is no error.
    void add_reaction(std::int64_t message_id, std::string_view sender_key, std::string_view emoji);
    void remove_reaction(std::int64_t message_id, std::string_view sender_key,
                         std::string_view emoji);
    // The message is named by its sender and timestamp; an unknown one is no error.
    void add_reaction_by_ref(std::string_view message_sender_key, std::int64_t message_timestamp,
                             std::string_view reacting_key, std::string_view emoji);
    void remove_reaction_by_ref(std::string_view message_sender_key, std::int64_t message_timestamp,
                                std::string_view reacting_key, std::string_view emoji);
    std::vector<Reaction> list_reactions(std::int64_t chat_id);

    // Group members. Adding an existing member changes nothing.
    void add_group_member(std::string_view group_id, std::string_view public_key,
                          std::string_view nickname, bool is_admin);
    std::vector<GroupMember> list_group_members(std::string_view group_id);
    void remove_group_member(std::string_view group_id, std::string_view public_key);

    // Outbox. A row is "queued", "sending" while a delivery is under way,
    // "cancelling" when it was cancelled during that delivery, or "sent" (kept
    // for listing).
    // The schedule's times (due_at, now, next_retry_at) come from the caller's
    // clock, the one its waits use; created_at and updated_at are wall time.
    // Queues a row due at `due_at`; returns its id.
    std::int64_t enqueue_outbox(std::string_view kind, std::string_view target,
                                std::int64_t message_id, std::string_view payload,
                                std::string_view content_type, std::int64_t due_at);
    // Rows with that status, most recently changed first, each with the file
    // name of its message when that is a file.
    std::vector<OutboxItem> list_outbox(std::string_view status, std::int64_t limit);
    // Queued rows due by `now`, longest waiting first; "sending" rows are skipped.
    std::vector<OutboxItem> due_outbox(std::int64_t now, std::int64_t limit);
    // The earliest time a queued row is due; none while nothing is queued.
    std::optional<std::int64_t> next_outbox_due();
    // Makes every queued row due later than `now` due at `now` (the service is back:
    // no retry waits out its back-off); answers how many.
    std::int64_t bring_outbox_forward(std::int64_t now);
    // Claims a queued row for a delivery; false when it is no longer queued.
    bool mark_outbox_sending(std::int64_t row_id);
    // Puts rows left "sending" (a delivery cut off by the end of the process)
    // back in the queue and gives up those left "cancelling"; for the start of
    // the process.
    void requeue_sending_outbox();
    void mark_outbox_sent(std::int64_t row_id);
    // Records a failed attempt; a "sending" row goes back to "queued".
    void reschedule_outbox(std::int64_t row_id, std::int64_t attempts, std::int64_t next_retry_at,
                           const std::optional<std::string>& last_error);
    // Whether a row of the message is not yet sent (queued or being sent).
    bool has_unsent_outbox(std::int64_t message_id);
    // The message's rows not yet sent, in id order.
    std::vector<OutboxItem> unsent_outbox_for_message(std::int64_t message_id);
    // Replaces what a row not yet sent will deliver.
    void replace_outbox_payload(std::int64_t row_id, std::string_view payload);
    // Removes the message's queued and sent rows; a row being sent becomes
    // "cancelling", for its delivery to settle. Answers whether a queued row went.
    bool cancel_outbox_for_message(std::int64_t message_id);
    bool is_outbox_cancelling(std::int64_t row_id);
    // Removes the rows not yet sent of one message, or of every message of a chat.
    void delete_unsent_outbox_for_message(std::int64_t message_id);
    void delete_unsent_outbox_for_chat(std::int64_t chat_id);
    // Gives a row up: removes it and marks its message "failed".
    void give_up_outbox(std::int64_t row_id);

    // The service's names of local chats and messages (service_id_queries.cpp).
    // A chat and a service chat id name each other at most once; binding either
    // again replaces its earlier binding.
    std::optional<std::string> chat_service_id(std::int64_t chat_id);
    std::optional<std::int64_t> chat_with_service_id(std::string_view service_chat_id);
    void set_chat_service_id(std::int64_t chat_id, std::string_view service_chat_id);
    // A message's service id, of a kind: a posted message ("message") or a poll
    // ("poll"). Unique per chat and kind; binding again replaces.
    void set_message_service_id(std::int64_t message_id, std::string_view kind,
                                std::string_view service_id);
    std::optional<std::string> message_service_id(std::int64_t message_id, std::string_view kind);
    std::optional<std::int64_t> message_with_service_id(std::int64_t chat_id, std::string_view kind,
                                                        std::string_view service_id);
    // The chat's messages with a service id of the kind, in id order.
    std::vector<std::int64_t> messages_with_service_id(std::int64_t chat_id, std::string_view kind);
    // Replaces a local record's text (content and plaintext) without marking it edited.
    void replace_message_record(std::int64_t message_id, std::string_view text);

  private:
    explicit Storage(Database database) : database_(std::move(database)) {}

    Database database_;
};

}  // namespace lumora
