#include "relay.hpp"

#include "json_io.hpp"

namespace lumora::devserver {

bool Relay::attach(std::shared_ptr<Connection> connection) {
    const bool first = !online(connection->user_pk());
    live_[connection->id()] = std::move(connection);
    return first;
}

bool Relay::detach(const Connection& connection) {
    if (live_.erase(connection.id()) == 0)
        return false;
    return !online(connection.user_pk());
}

bool Relay::online(const std::string& user_pk) const {
    for (const auto& [id, connection] : live_) {
        if (connection->user_pk() == user_pk)
            return true;
    }
    return false;
}

void Relay::deliver(const std::string& user_pk, std::string_view type,
                    const nlohmann::json& payload) {
    if (!online(user_pk)) {
        kept_[user_pk].push_back(frame_text(type, payload));
        return;
    }
    send_live(user_pk, type, payload);
}

void Relay::send_live(const std::string& user_pk, std::string_view type,
                      const nlohmann::json& payload) {
    const std::string text = frame_text(type, payload);
    for (const auto& connection : connections_of(user_pk))
        connection->send_text(text);
}

std::deque<std::string> Relay::take_kept(const std::string& user_pk) {
    const auto it = kept_.find(user_pk);
    if (it == kept_.end())
        return {};
    std::deque<std::string> frames = std::move(it->second);
    kept_.erase(it);
    return frames;
}

std::vector<std::shared_ptr<Connection>> Relay::connections() const {
    std::vector<std::shared_ptr<Connection>> all;
    for (const auto& [id, connection] : live_)
        all.push_back(connection);
    return all;
}

std::vector<std::shared_ptr<Connection>> Relay::connections_of(const std::string& user_pk) const {
    std::vector<std::shared_ptr<Connection>> matching;
    for (const auto& [id, connection] : live_) {
        if (connection->user_pk() == user_pk)
            matching.push_back(connection);
    }
    return matching;
}

}  // namespace lumora::devserver
