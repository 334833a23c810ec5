#include "service.hpp"

#include <stdexcept>

#include "routes.hpp"
#include "socket_frames.hpp"

namespace lumora::devserver {

using nlohmann::json;

Service::Service(ServiceClock& clock) : state_(clock) {
    add_auth_routes(router_, state_);
    add_account_routes(router_, state_);
    add_user_routes(router_, state_);
    add_contact_routes(router_, state_);
    add_chat_routes(router_, state_);
    add_chat_extra_routes(router_, state_);
}

HttpResponse Service::handle(const HttpRequest& request) {
    std::lock_guard lock(mutex_);
    return router_.dispatch(request);
}

std::optional<std::string> Service::user_of_token(const std::string& token) {
    std::lock_guard lock(mutex_);
    const auto it = state_.sessions.find(token);
    if (it == state_.sessions.end())
        return std::nullopt;
    return it->second.public_key;
}

void Service::connection_opened(const std::shared_ptr<Connection>& connection) {
    std::lock_guard lock(mutex_);
    // The session may have been revoked between the handshake check and now.
    if (!state_.sessions.contains(connection->token())) {
        connection->close();
        return;
    }
    if (state_.relay.attach(connection))
        announce_presence(connection->user_pk(), true);
    for (std::string& frame : state_.relay.take_kept(connection->user_pk())) {
        connection->send_text(std::move(frame));
    }
}

void Service::connection_text(const Connection& connection, std::string_view text) {
    std::lock_guard lock(mutex_);
    handle_client_frame(state_, connection, text);
}

void Service::connection_closed(const Connection& connection) {
    std::lock_guard lock(mutex_);
    if (!state_.relay.detach(connection))
        return;
    state_.account_for_key(connection.user_pk()).last_seen = state_.clock.now();
    announce_presence(connection.user_pk(), false);
}

void Service::announce_presence(const std::string& user_pk, bool online) {
    json payload{{"user_pk", user_pk}, {"status", online ? "online" : "offline"}};
    if (!online)
        payload["last_seen"] = utc_text(state_.clock.now());
    for (const std::string& watcher : state_.presence_watchers(user_pk)) {
        state_.relay.send_live(watcher, "presence", payload);
    }
}

std::vector<std::shared_ptr<Connection>> Service::connections() {
    std::lock_guard lock(mutex_);
    return state_.relay.connections();
}

void Service::drop_connections() {
    std::lock_guard lock(mutex_);
    state_.relay.clear();
}

std::string Service::schedule_message(const ScheduledMessageSpec& message) {
    std::lock_guard lock(mutex_);
    const auto chat = state_.chats.find(message.chat_id);
    if (chat == state_.chats.end())
        throw std::invalid_argument("unknown chat");
    if (!chat->second.has_member(message.sender_pk)) {
        throw std::invalid_argument("the sender is not a member of the chat");
    }
    const std::string id = state_.next_id();
    state_.scheduled[id] = ScheduledMessage{
        id, message.chat_id, message.sender_pk, message.content, message.type, message.send_at};
    return id;
}

void Service::deliver_due_messages() {
    std::lock_guard lock(mutex_);
    const std::int64_t now = state_.clock.now();
    for (auto it = state_.scheduled.begin(); it != state_.scheduled.end();) {
        const ScheduledMessage& message = it->second;
        if (message.send_at > now) {
            ++it;
            continue;
        }
        const auto chat = state_.chats.find(message.chat_id);
        if (chat != state_.chats.end() && chat->second.has_member(message.sender_pk)) {
            state_.post_message(chat->second, message.sender_pk, message.content, message.type);
        }
        it = state_.scheduled.erase(it);
    }
}

}  // namespace lumora::devserver
