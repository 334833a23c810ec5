/*
 * Implements the rules that the request handlers share over the in-memory state: who a request
 * speaks for, what a chat stores, and who is told of it. A request's bearer token leads through
 * the sessions to a public key and from there to its account, which is created on first use.
 * Messages are stored in their chat first and then handed to the relay, while presence is computed
 * on demand from the relay and the account. Failed checks leave as ApiError with an HTTP status.
 * Nothing here locks, so callers must already hold the service's lock.
 */
#include "service_state.hpp"

#include <sodium.h>
#include <strings.h>

#include <algorithm>
#include <ctime>

#include "common/base58.hpp"
#include "common/hex.hpp"
#include "devserver/totp.hpp"
#include "json_io.hpp"

namespace lumora::devserver {

using nlohmann::json;

bool Chat::has_member(const std::string& public_key) const {
    return std::find(members.begin(), members.end(), public_key) != members.end();
}

// The stored index stays right only while messages are appended: erasing or inserting earlier ones
// would make names point at other posts. The returned pointer goes stale when the chat's next
// message is added.
const ChatMessage* Chat::named_post(const std::string& sender_pk,
                                    const std::string& client_id) const {
    // An empty id means the sender gave no name, so such posts are never taken for retries of one
    // another.
    if (client_id.empty())
        return nullptr;
    const auto found = named_posts.find({sender_pk, client_id});
    return found == named_posts.end() ? nullptr : &messages.at(found->second);
}

// Each byte becomes two hex digits, so 16 bytes give 32 characters.
std::string random_hex(std::size_t byte_count) {
    std::vector<std::uint8_t> bytes(byte_count);
    randombytes_buf(bytes.data(), bytes.size());
    return hex_encode(bytes);
}

bool is_public_key(std::string_view text) {
    // 32 bytes take at most 44 base58 digits; the length test also keeps the quadratic
    // decoder away from huge inputs.
    constexpr std::size_t longest_key_text = 44;
    if (text.size() > longest_key_text)
        return false;
    // The text length alone proves nothing, since texts of the same length can decode to different
    // byte counts, so the decoded size decides.
    const auto bytes = base58_decode(text);
    return bytes && bytes->size() == crypto_sign_PUBLICKEYBYTES;
}

void require_public_key(const std::string& text, const char* field) {
    if (!is_public_key(text))
        throw ApiError(400, std::string("invalid public key: ") + field);
}

// The result is UTC whatever the machine's time zone: 86400 gives 1970-01-02T00:00:00Z. Those 20
// characters and the terminator fit the buffer.
std::string utc_text(std::int64_t unix_time) {
    const std::time_t time = static_cast<std::time_t>(unix_time);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// The step is recorded only on success, so a wrong code changes nothing. With 100 as the last
// accepted step, a code of step 99 or 100 is refused and one of step 101 is taken and becomes the
// new mark.
bool spend_totp_code(Account& account, std::span<const std::uint8_t> secret, std::string_view code,
                     std::int64_t unix_time) {
    const auto step = totp_step_of(secret, code, unix_time);
    if (!step || (account.last_totp_step && *step <= *account.last_totp_step))
        return false;
    account.last_totp_step = step;
    return true;
}

// Increments before reading, so the first id is "1". The counter is a plain integer and relies on
// the service's lock to keep ids unique.
std::string ServiceState::next_id() {
    return std::to_string(++id_counter_);
}

Account* ServiceState::find_account(const std::string& public_key) {
    const auto it = accounts.find(public_key);
    return it == accounts.end() ? nullptr : &it->second;
}

// The lookup inserts a blank account for an unknown key, so use find_account where a mere question
// must not create one. Inserting into a std::map moves no other entry, so references handed out
// earlier stay valid.
Account& ServiceState::account_for_key(const std::string& public_key) {
    Account& account = accounts[public_key];
    account.public_key = public_key;
    return account;
}

namespace {

// The scheme is matched without regard to case, as HTTP has it.
std::optional<std::string> bearer_token(const HttpRequest& request) {
    const auto header = request.header("Authorization");
    constexpr std::string_view prefix = "bearer ";
    // The length is tested first so that the comparison never reads past the header's end. The
    // prefix includes the space, so the token begins at the eighth character.
    if (!header || header->size() < prefix.size() ||
        strncasecmp(header->data(), prefix.data(), prefix.size()) != 0) {
        return std::nullopt;
    }
    return header->substr(prefix.size());
}

}  // namespace

// A live session whose key has no account yet gets a blank one here, so handlers can rely on
// having an account.
Account& ServiceState::authenticate(const HttpRequest& request) {
    const auto token = bearer_token(request);
    if (!token)
        throw ApiError(401, "missing bearer token");
    const auto it = sessions.find(*token);
    if (it == sessions.end())
        throw ApiError(401, "unknown or revoked token");
    return account_for_key(it->second.public_key);
}

const Session& ServiceState::session_of(const HttpRequest& request) const {
    const auto token = bearer_token(request);
    // A missing header and an unknown token both end at sessions.end() and share one error. Unlike
    // authenticate, this creates no account.
    const auto it = token ? sessions.find(*token) : sessions.end();
    if (it == sessions.end())
        throw ApiError(401, "unknown or revoked token");
    return it->second;
}

// The token is the key of the sessions map, while the session's own id is drawn separately, so
// showing the id does not reveal the token.
std::string ServiceState::open_session(const std::string& public_key, const HttpRequest& request) {
    std::string token = random_hex(32);
    sessions[token] =
        Session{random_hex(16), public_key, clock.now(), request.header("User-Agent").value_or("")};
    return token;
}

void ServiceState::require_frame_fits(std::string_view type, const json& payload) const {
    if (!relay.fits(frame_text(type, payload)))
        throw ApiError(413, "content too large for a WebSocket frame");
}

// Every test looks for a trace of earlier use, and the first one found settles the answer.
bool ServiceState::account_is_new(const Account& account) const {
    // A client logs in with the key just before it registers it.
    constexpr std::int64_t fresh_login_seconds = 60;
    const std::string& key = account.public_key;
    if (!account.email.empty() || relay.holds_frames_for(key))
        return false;
    // Contacts are stored in both directions, so testing the first key of each pair is enough.
    const auto involves = [&key](const auto& pair) { return pair.first == key; };
    if (std::any_of(contacts.begin(), contacts.end(), involves))
        return false;
    if (std::any_of(contact_requests.begin(), contact_requests.end(),
                    [&key](const ContactRequest& r) { return r.from_pk == key || r.to_pk == key; }))
        return false;
    if (std::any_of(chats.begin(), chats.end(),
                    [&key](const auto& entry) { return entry.second.has_member(key); }))
        return false;
    // At time 1000 the limit is 940: a session created at 940 still counts as fresh, one created
    // at 939 makes the account not new.
    const std::int64_t fresh_since = clock.now() - fresh_login_seconds;
    return std::none_of(sessions.begin(), sessions.end(), [&](const auto& entry) {
        return entry.second.public_key == key && entry.second.created_at < fresh_since;
    });
}

// An online user's last_seen is the current time. A user never seen gets an empty string here,
// whereas presence() leaves the member out.
json ServiceState::user_json(const Account& account) const {
    const bool online = relay.online(account.public_key);
    std::string last_seen;
    if (online) {
        last_seen = utc_text(clock.now());
    } else if (account.last_seen) {
        last_seen = utc_text(*account.last_seen);
    }
    return json{{"public_key", account.public_key},
                {"nickname", account.nickname},
                {"avatar_url", account.avatar_url},
                {"status_text", account.status_text},
                {"custom_id", account.custom_id},
                {"is_verified", account.verified},
                {"is_online", online},
                {"last_seen", last_seen}};
}

Chat& ServiceState::member_chat(const std::string& chat_id, const std::string& public_key) {
    const auto it = chats.find(chat_id);
    if (it == chats.end())
        throw ApiError(404, "chat not found");
    if (!it->second.has_member(public_key))
        throw ApiError(403, "not a member of this chat");
    return it->second;
}

// Builds the message and its payload before touching the chat, so a frame that is too large leaves
// nothing stored. The returned reference holds only until the chat's messages grow again.
const ChatMessage& ServiceState::post_message(Chat& chat, const std::string& sender_pk,
                                              std::string content, std::string type,
                                              std::string client_id) {
    ChatMessage posted{.id = next_id(),
                       .sender_pk = sender_pk,
                       .content = std::move(content),
                       .type = std::move(type),
                       .created_at = clock.now(),
                       .client_id = std::move(client_id)};
    const json payload{{"chat_id", chat.id},     {"message_id", posted.id},
                       {"sender_pk", sender_pk}, {"content", posted.content},
                       {"type", posted.type},    {"created_at", posted.created_at}};
    require_frame_fits("message", payload);
    // The size before the append is the index the message is about to get: in a chat of three
    // messages the new one is recorded at 3. This must therefore come before push_back.
    if (!posted.client_id.empty())
        chat.named_posts.emplace(std::pair{sender_pk, posted.client_id}, chat.messages.size());
    chat.messages.push_back(std::move(posted));
    const ChatMessage& message = chat.messages.back();
    for (const std::string& member : chat.members) {
        if (member != sender_pk)
            relay.deliver(member, "message", payload);
    }
    return message;
}

// Unlike post_message this leaves nobody out, so the user who caused the frame receives it too.
void ServiceState::deliver_to_members(const Chat& chat, std::string_view type,
                                      const json& payload) {
    for (const std::string& member : chat.members)
        relay.deliver(member, type, payload);
}

std::set<std::string> ServiceState::presence_watchers(const std::string& public_key) const {
    std::set<std::string> watchers;
    // Each contact is stored both ways round, so matching one side finds them all.
    for (const auto& [a, b] : contacts) {
        if (a == public_key)
            watchers.insert(b);
    }
    // A direct chat is stored once under its sorted key pair, so the user may be on either side.
    // The set merges a peer who is also a contact.
    for (const auto& [pair, chat_id] : direct_chats) {
        if (pair.first == public_key)
            watchers.insert(pair.second);
        if (pair.second == public_key)
            watchers.insert(pair.first);
    }
    // A user paired with themselves must not be told of their own presence.
    watchers.erase(public_key);
    return watchers;
}

// Not const, because looking up an unknown key creates its account.
json ServiceState::presence(const std::string& public_key) {
    const Account& account = account_for_key(public_key);
    const bool online = relay.online(public_key);
    json payload{{"user_pk", public_key},
                 {"status", online ? "online" : "offline"},
                 {"status_text", account.status_text}};
    if (!online && account.last_seen)
        payload["last_seen"] = utc_text(*account.last_seen);
    return payload;
}

void ServiceState::announce_presence_to(const std::string& watcher, const std::string& public_key) {
    relay.send_live(watcher, "presence", presence(public_key));
}

// The payload is the same for all watchers, so it is built once before the loop.
void ServiceState::announce_presence(const std::string& public_key) {
    const json payload = presence(public_key);
    for (const std::string& watcher : presence_watchers(public_key))
        relay.send_live(watcher, "presence", payload);
}

}  // namespace lumora::devserver
