/*
 * Carries frames to a user's sockets and keeps those that must survive a lost connection. A frame
 * from deliver goes through write_in_turn, which writes it or queues it with the socket; write_now
 * numbers the repeatable ones and keeps a copy. A pong reaches confirm, which drops the copies up
 * to its mark and lets write_waiting use the room this makes. When a socket closes, detach turns
 * what it still holds back into kept frames, and hand_over_kept passes them to a later socket,
 * which must be attached first.
 */
#include "relay.hpp"

#include <algorithm>
#include <charconv>

#include "json_io.hpp"

namespace lumora::devserver {
namespace {

// A receiver stores a sealed message, a request or an acceptance once however often it
// comes, and a pin or poll state replaces the one it had; a sticker or nudge shows again.
bool recognised_as_repeat(std::string_view type, const nlohmann::json& payload) {
    if (type == "message") {
        const auto kind = payload.find("type");
        // A payload with no type, or one that is not a string, counts as repeatable.
        return kind == payload.end() || !kind->is_string() ||
               (*kind != "sticker" && *kind != "nudge");
    }
    return type == "contact_request" || type == "contact_accept" || type == "pin_update" ||
           type == "poll_update";
}

}  // namespace

bool Relay::attach(std::shared_ptr<Connection> connection) {
    // Asked before the insertion below, which would itself make the user online.
    const bool first = !online(connection->user_pk());
    const std::uint64_t id = connection->id();
    live_[id] = Live{std::move(connection), 0, {}, {}, {}};
    return first;
}

bool Relay::detach(const Connection& connection) {
    const auto it = live_.find(connection.id());
    if (it == live_.end())
        return false;
    // Creates an empty store when the user has none, so it is erased again below if nothing was
    // put in: holds_frames_for takes a mere entry as kept frames.
    std::deque<KeptFrame>& store = kept_[connection.user_pk()];
    Live& live = it->second;
    // Back in front of what was kept meanwhile: the written ones, then the waiting, in order.
    for (auto frame = live.waiting.rbegin(); frame != live.waiting.rend(); ++frame)
        store.push_front(std::move(*frame));
    // push_front reverses the order, hence the backward loops, with the written frames last. With
    // a and b unconfirmed, c waiting and d in the store, the result is a, b, c, d. The flag is
    // true because write_now records repeatable frames only.
    for (auto frame = live.unconfirmed.rbegin(); frame != live.unconfirmed.rend(); ++frame)
        store.push_front(KeptFrame{std::move(frame->text), true});
    if (store.empty())
        kept_.erase(connection.user_pk());
    live_.erase(it);
    return !online(connection.user_pk());
}

bool Relay::online(const std::string& user_pk) const {
    for (const auto& [id, live] : live_) {
        if (live.connection->user_pk() == user_pk)
            return true;
    }
    return false;
}

void Relay::write_in_turn(Live& live, KeptFrame frame, bool backlog) {
    // A frame also queues when the window has room but others wait, or it would overtake them.
    // This holds for a sticker too, though it takes no place in the window once written.
    if (acknowledged_ && (!live.waiting.empty() || live.unconfirmed.size() >= unconfirmed_window)) {
        live.waiting.push_back(std::move(frame));
        return;
    }
    write_now(live, frame, backlog);
}

void Relay::write_now(Live& live, const KeptFrame& frame, bool backlog) {
    const bool counted = acknowledged_ && frame.repeatable;
    if (counted)
        live.unconfirmed.push_back(SentFrame{++live.written, frame.text});
    if (backlog) {
        live.connection->send_backlog(frame.text);
    } else {
        live.connection->send_text(frame.text);
    }
    // Frames are counted one at a time and only while there is room, so the size meets the window
    // exactly when it fills. The ping has to follow the frame, since its mark includes that
    // frame's sequence.
    if (counted && live.unconfirmed.size() == unconfirmed_window)
        live.connection->send_ping(mark(live));
}

void Relay::write_waiting(Live& live) {
    // Frames that are not repeatable leave the count as it is, so they go out without using up
    // room.
    while (!live.waiting.empty() && live.unconfirmed.size() < unconfirmed_window) {
        write_now(live, live.waiting.front(), true);
        live.waiting.pop_front();
    }
}

void Relay::deliver(const std::string& user_pk, std::string_view type,
                    const nlohmann::json& payload) {
    // Built once and copied for each socket; each then numbers its copy by its own count.
    const KeptFrame frame{frame_text(type, payload), recognised_as_repeat(type, payload)};
    // The client drops the connection on a larger one: better not sent at all.
    if (!fits(frame.text))
        return;
    if (!online(user_pk)) {
        kept_[user_pk].push_back(frame);
        return;
    }
    for (auto& [id, live] : live_) {
        if (live.connection->user_pk() == user_pk)
            write_in_turn(live, frame, false);
    }
}

void Relay::send_live(const std::string& user_pk, std::string_view type,
                      const nlohmann::json& payload) {
    const KeptFrame frame{frame_text(type, payload), false};
    if (!fits(frame.text))
        return;
    for (auto& [id, live] : live_) {
        // Goes past the waiting queue, so a live signal can arrive before older frames that still
        // wait. Not being repeatable, it is neither counted nor stored.
        if (live.connection->user_pk() == user_pk)
            write_now(live, frame, false);
    }
}

void Relay::hand_over_kept(const Connection& connection) {
    const auto live = live_.find(connection.id());
    const auto kept = kept_.find(connection.user_pk());
    if (live == live_.end() || kept == kept_.end())
        return;
    // Taken out whole before writing: from here on the socket's own queues hold whatever is not
    // yet confirmed.
    std::deque<KeptFrame> frames = std::move(kept->second);
    kept_.erase(kept);
    for (KeptFrame& frame : frames)
        write_in_turn(live->second, std::move(frame), true);
}

bool Relay::holds_frames_for(const std::string& user_pk) const {
    if (kept_.contains(user_pk))
        return true;
    for (const auto& [id, live] : live_) {
        if (live.connection->user_pk() == user_pk &&
            (!live.unconfirmed.empty() || !live.waiting.empty()))
            return true;
    }
    return false;
}

std::string Relay::mark_ping(const Connection& connection) {
    const auto it = live_.find(connection.id());
    if (!acknowledged_ || it == live_.end())
        return {};
    return mark(it->second);
}

std::string Relay::mark(Live& live) {
    // Two pings with no counted frame between them carry the same mark, and one pong then settles
    // both.
    live.pings.push_back(live.written);
    return std::to_string(live.written);
}

void Relay::confirm(const Connection& connection, std::string_view pong_data) {
    const auto it = live_.find(connection.id());
    std::uint64_t mark = 0;
    const auto [end, error] =
        std::from_chars(pong_data.data(), pong_data.data() + pong_data.size(), mark);
    if (it == live_.end() || error != std::errc() || end != pong_data.data() + pong_data.size())
        return;
    Live& live = it->second;
    // Only the answer to a ping the service wrote counts: a made-up pong confirms nothing.
    if (std::find(live.pings.begin(), live.pings.end(), mark) == live.pings.end())
        return;
    // A later mark covers the earlier ones. With pings 3 and 5 open and frames 1 to 6 unconfirmed,
    // a pong "5" clears both pings and frames 1 to 5, and frame 6 stays.
    while (!live.pings.empty() && live.pings.front() <= mark)
        live.pings.pop_front();
    while (!live.unconfirmed.empty() && live.unconfirmed.front().sequence <= mark)
        live.unconfirmed.pop_front();
    write_waiting(live);
}

std::size_t Relay::unconfirmed(const Connection& connection) const {
    const auto it = live_.find(connection.id());
    return it == live_.end() ? 0 : it->second.unconfirmed.size() + it->second.waiting.size();
}

std::vector<std::shared_ptr<Connection>> Relay::connections() const {
    std::vector<std::shared_ptr<Connection>> all;
    for (const auto& [id, live] : live_)
        all.push_back(live.connection);
    return all;
}

}  // namespace lumora::devserver
