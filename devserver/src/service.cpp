/*
 * Puts one lock around the service's state and passes on what comes in: requests to the router,
 * whose routes were given that state at construction, and socket events to the relay held in it. A
 * socket enters the relay in connection_opened and leaves it in connection_closed; in between,
 * ping_due and pong_received settle which frames it has handled. Scheduled messages stay in the
 * state until a call to deliver_due_messages finds them due.
 */
#include "service.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "json_io.hpp"
#include "routes.hpp"
#include "socket_frames.hpp"

namespace lumora::devserver {

using nlohmann::json;

Service::Service(ServiceClock& clock, bool acknowledged_relay, std::size_t frame_limit)
    : state_(clock, acknowledged_relay, frame_limit) {
    add_auth_routes(router_, state_);
    add_account_routes(router_, state_);
    add_user_routes(router_, state_);
    add_contact_routes(router_, state_);
    add_chat_routes(router_, state_);
    add_chat_extra_routes(router_, state_);
    add_channel_routes(router_, state_);
    add_support_routes(router_, state_);
    add_store_routes(router_, state_);
    add_org_routes(router_, state_);
    add_org_message_routes(router_, state_);
    add_org_work_routes(router_, state_);
    add_org_meeting_routes(router_, state_);
}

HttpResponse Service::handle(const HttpRequest& request) {
    std::lock_guard lock(mutex_);
    // The lock is held until the handler returns, so requests run one after another and a slow
    // handler delays socket events too.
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
        // The socket was never attached, so its later close finds nothing to detach and announces
        // nothing.
        connection->close();
        return;
    }
    const std::string& user_pk = connection->user_pk();
    // Attaching comes first because hand_over_kept looks the socket up among the live ones and
    // would otherwise leave the frames in the store.
    const bool came_online = state_.relay.attach(connection);
    if (came_online)
        state_.announce_presence(user_pk);
    state_.relay.hand_over_kept(*connection);
    // The new socket learns who of its contacts is online.
    for (const std::string& watcher : state_.presence_watchers(user_pk)) {
        if (state_.relay.online(watcher))
            connection->send_text(frame_text("presence", state_.presence(watcher)));
    }
}

void Service::connection_text(const Connection& connection, std::string_view text) {
    std::lock_guard lock(mutex_);
    handle_client_frame(state_, connection, text);
}

void Service::connection_closed(const Connection& connection) {
    std::lock_guard lock(mutex_);
    // False while the user has another live socket, and also for a socket the relay does not know,
    // such as one cleared by drop_connections. In both cases the last-seen time stays as it was.
    if (!state_.relay.detach(connection))
        return;
    state_.account_for_key(connection.user_pk()).last_seen = state_.clock.now();
    state_.announce_presence(connection.user_pk());
}

void Service::ping_due(Connection& connection) {
    std::lock_guard lock(mutex_);
    // Under the lock, so that every frame the mark counts was queued before the ping.
    connection.send_ping(state_.relay.mark_ping(connection));
}

void Service::pong_received(const Connection& connection, std::string_view data) {
    std::lock_guard lock(mutex_);
    state_.relay.confirm(connection, data);
}

std::vector<ConnectionInfo> Service::connection_infos() {
    std::lock_guard lock(mutex_);
    std::vector<ConnectionInfo> infos;
    for (const auto& connection : state_.relay.connections()) {
        // The last value counts frames written but unconfirmed together with those still waiting
        // for the window.
        infos.push_back(ConnectionInfo{connection->id(), connection->user_pk(), connection->token(),
                                       state_.relay.unconfirmed(*connection)});
    }
    return infos;
}

std::vector<std::shared_ptr<Connection>> Service::connections() {
    std::lock_guard lock(mutex_);
    // The list is a copy of shared pointers, so the caller can go through it without the lock
    // while sockets come and go.
    return state_.relay.connections();
}

void Service::drop_connections() {
    std::lock_guard lock(mutex_);
    // Clears the live sockets without detaching them: their unconfirmed and waiting frames are
    // lost, and no one is announced as offline. Frames already kept for offline users remain.
    state_.relay.clear();
}

std::string Service::reply_to_support(const SupportReplySpec& reply) {
    std::lock_guard lock(mutex_);
    // The qualifier is needed, since the plain name would find this member, which hides the free
    // function.
    return devserver::reply_to_support(state_, reply);
}

std::string Service::schedule_message(const ScheduledMessageSpec& message) {
    std::lock_guard lock(mutex_);
    const auto chat = state_.chats.find(message.chat_id);
    if (chat == state_.chats.end())
        throw std::invalid_argument("unknown chat");
    if (!chat->second.has_member(message.sender_pk)) {
        throw std::invalid_argument("the sender is not a member of the chat");
    }
    // Taken only after both checks, so a refused message uses up no id. A send time already past
    // is accepted and goes out at the next delivery.
    const std::string id = state_.next_id();
    state_.scheduled[id] = ScheduledMessage{
        id, message.chat_id, message.sender_pk, message.content, message.type, message.send_at};
    return id;
}

void Service::deliver_due_messages() {
    std::lock_guard lock(mutex_);
    // Read once, so that all messages are measured against the same moment; one whose time equals
    // it is due.
    const std::int64_t now = state_.clock.now();
    std::vector<ScheduledMessage> due;
    for (auto it = state_.scheduled.begin(); it != state_.scheduled.end();) {
        if (it->second.send_at > now) {
            ++it;
            continue;
        }
        due.push_back(std::move(it->second));
        // Removed before posting, so a message is tried once and one that fails below does not
        // come back on the next call.
        it = state_.scheduled.erase(it);
    }
    // In the order they were due; among equals, in the order they were scheduled.
    std::sort(due.begin(), due.end(), [](const ScheduledMessage& a, const ScheduledMessage& b) {
        // Ids are compared as numbers because as text "10" would sort before "9".
        return std::pair(a.send_at, std::stoull(a.id)) < std::pair(b.send_at, std::stoull(b.id));
    });
    for (const ScheduledMessage& message : due) {
        const auto chat = state_.chats.find(message.chat_id);
        // Checked again because the chat may be gone, or the sender may have left it, since the
        // message was scheduled; it is then dropped silently.
        if (chat == state_.chats.end() || !chat->second.has_member(message.sender_pk))
            continue;
        // Caught for each message, so that one refused does not hold up those after it.
        try {
            state_.post_message(chat->second, message.sender_pk, message.content, message.type);
        } catch (const ApiError&) {
            // Too large to relay: no client could read it.
        }
    }
}

}  // namespace lumora::devserver
