#pragma once

#include <deque>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "connection.hpp"

namespace lumora::devserver {

// Who is connected, and the frames kept for users who are not. Used under the service's lock.
class Relay {
  public:
    // True when this is the user's first live connection (the user just came online).
    bool attach(std::shared_ptr<Connection> connection);
    // True when that was the user's last live connection (the user just went offline).
    bool detach(const Connection& connection);

    bool online(const std::string& user_pk) const;

    // Sends to every live connection of the user, or keeps the frame until the user connects.
    void deliver(const std::string& user_pk, std::string_view type, const nlohmann::json& payload);
    // Sends to the user's live connections; dropped when the user is offline (typing, calls).
    void send_live(const std::string& user_pk, std::string_view type,
                   const nlohmann::json& payload);

    // Frames kept for the user, oldest first; the store is emptied.
    std::deque<std::string> take_kept(const std::string& user_pk);

    std::vector<std::shared_ptr<Connection>> connections() const;
    std::vector<std::shared_ptr<Connection>> connections_of(const std::string& user_pk) const;
    void clear() { live_.clear(); }

  private:
    std::map<std::uint64_t, std::shared_ptr<Connection>> live_;
    std::map<std::string, std::deque<std::string>> kept_;
};

}  // namespace lumora::devserver
