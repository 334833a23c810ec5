#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "channel_board.hpp"
#include "devserver/http_types.hpp"
#include "devserver/service_clock.hpp"
#include "org_state.hpp"
#include "relay.hpp"
#include "store_catalogue.hpp"
#include "support_desk.hpp"

namespace lumora::devserver {

struct Account {
    std::string public_key;
    std::string email;
    std::string username;
    std::string password_hash;  // libsodium's encoded Argon2id string; empty without a password
    std::string nickname;
    std::string avatar_url;
    std::string status_text;
    std::string custom_id;
    bool verified = false;
    std::vector<std::uint8_t> totp_secret;          // the enabled second factor
    std::vector<std::uint8_t> pending_totp_secret;  // set up but not yet proven
    bool totp_enabled = false;
    // The time step of the last code accepted: a code is taken once, and none of an earlier step.
    std::optional<std::int64_t> last_totp_step;
    std::optional<std::int64_t> last_seen;
};

// Takes a second-factor code of the secret for the account at most once; false when it does
// not match or belongs to a step not after the last one accepted.
bool spend_totp_code(Account& account, std::span<const std::uint8_t> secret, std::string_view code,
                     std::int64_t unix_time);

struct Session {
    std::string id;  // the opaque id shown in session lists; never the bearer token
    std::string public_key;
    std::int64_t created_at = 0;
    std::string user_agent;
};

// A challenge or a temporary second-factor token: bound to one key, usable once, expiring.
struct PendingProof {
    std::string public_key;
    std::int64_t expires_at = 0;
    int failed_attempts = 0;
};

struct ContactRequest {
    std::string from_pk;
    std::string to_pk;
    std::optional<std::string> message;
};

struct ChatMessage {
    std::string id;
    std::string sender_pk;
    std::string content;
    std::string type;
    std::int64_t created_at = 0;
    // The sender's own name of the post, the same on every retry of it; empty when none was given.
    std::string client_id;
};

struct Chat {
    std::string id;
    std::string kind;  // "direct" or "group"
    std::string name;
    std::vector<std::string> members;
    std::vector<ChatMessage> messages;
    std::optional<std::string> pinned_message_id;
    // The place in `messages` of each post named by its sender (sender key, client id): a
    // retry is looked up on every post, and a scan would make a long chat's posts slow.
    std::map<std::pair<std::string, std::string>, std::size_t> named_posts;

    bool has_member(const std::string& public_key) const;
    // The sender's earlier post of that name, if any.
    const ChatMessage* named_post(const std::string& sender_pk, const std::string& client_id) const;
};

struct Poll {
    std::string id;
    std::string chat_id;
    std::string created_by;
    std::string question;
    std::vector<std::string> options;
    bool is_multiple = false;
    bool is_anonymous = false;
    std::map<std::string, std::vector<std::int64_t>> votes;  // voter key -> chosen indices
};

struct ScheduledMessage {
    std::string id;
    std::string chat_id;
    std::string sender_pk;
    std::string content;
    std::string type;
    std::int64_t send_at = 0;
};

// The whole in-memory state of the service, used under the service's one lock.
class ServiceState {
  public:
    ServiceState(ServiceClock& clock, bool acknowledged_relay, std::size_t frame_limit)
        : clock(clock), relay(acknowledged_relay, frame_limit) {}

    ServiceClock& clock;
    Relay relay;

    std::map<std::string, Account> accounts;         // by public key
    std::map<std::string, Session> sessions;         // by bearer token
    std::map<std::string, PendingProof> challenges;  // by lower-case challenge hex
    std::map<std::string, PendingProof> second_factor_tokens;
    std::vector<ContactRequest> contact_requests;
    std::set<std::pair<std::string, std::string>> contacts;  // both directions
    std::map<std::string, Chat> chats;
    std::map<std::pair<std::string, std::string>, std::string> direct_chats;  // sorted key pair
    std::map<std::string, Poll> polls;
    std::map<std::string, ScheduledMessage> scheduled;
    ChannelBoard channel_board;
    SupportDesk support_desk;
    StoreCatalogue store;
    OrgWorkspace org_workspace;

    std::string next_id();

    Account* find_account(const std::string& public_key);
    Account& account_for_key(const std::string& public_key);
    // The account of the request's bearer token; 401 without a known one.
    Account& authenticate(const HttpRequest& request);
    // The session the request's bearer token names (after authenticate).
    const Session& session_of(const HttpRequest& request) const;
    // A new session for the key; answers its bearer token.
    std::string open_session(const std::string& public_key, const HttpRequest& request);

    // Content whose frame the client could not read (it is over the socket's limit): 413.
    void require_frame_fits(std::string_view type, const nlohmann::json& payload) const;

    // Nothing has happened on the account yet: no e-mail, contacts, requests, chats or frames
    // for it, and no session older than a fresh login's.
    bool account_is_new(const Account& account) const;

    // The account as a ServerUser: every member a string or a boolean.
    nlohmann::json user_json(const Account& account) const;

    // The chat, when the key is one of its members: 404 for an unknown chat, 403 otherwise.
    Chat& member_chat(const std::string& chat_id, const std::string& public_key);
    // Stores the message and relays it to the chat's other members; 413 when its frame would
    // be too large to relay.
    const ChatMessage& post_message(Chat& chat, const std::string& sender_pk, std::string content,
                                    std::string type, std::string client_id = {});
    // Sends a frame to every member of the chat.
    void deliver_to_members(const Chat& chat, std::string_view type, const nlohmann::json& payload);

    // The users whose presence the given user sees: contacts and direct-chat peers.
    std::set<std::string> presence_watchers(const std::string& public_key) const;
    // The user's presence as its frame's payload: online or offline, the status text, and
    // when offline the last time seen (if ever).
    nlohmann::json presence(const std::string& public_key);
    // Tells the watcher's live sockets the user's presence.
    void announce_presence_to(const std::string& watcher, const std::string& public_key);
    // Tells everyone who watches the user.
    void announce_presence(const std::string& public_key);

  private:
    std::uint64_t id_counter_ = 0;
};

std::string random_hex(std::size_t byte_count);
bool is_public_key(std::string_view text);
std::string utc_text(std::int64_t unix_time);
// A bad key is a client error: 400.
void require_public_key(const std::string& text, const char* field);

}  // namespace lumora::devserver
