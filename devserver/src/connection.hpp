#pragma once

#include <cstdint>
#include <string>

namespace lumora::devserver {

// A live WebSocket of one user, as the service sees it. The send calls only queue: they may
// be made from any thread and never wait on the network.
class Connection {
  public:
    Connection(std::uint64_t id, std::string user_pk, std::string token)
        : id_(id), user_pk_(std::move(user_pk)), token_(std::move(token)) {}
    virtual ~Connection() = default;

    std::uint64_t id() const { return id_; }
    const std::string& user_pk() const { return user_pk_; }
    const std::string& token() const { return token_; }

    virtual void send_text(std::string text) = 0;
    // Frames kept while the user was away: not held against the bound on unread frames,
    // which a long absence alone would exceed.
    virtual void send_backlog(std::string text) = 0;
    virtual void send_binary(std::string bytes) = 0;
    virtual void send_ping(std::string data) = 0;
    virtual void close() = 0;

  private:
    std::uint64_t id_;
    std::string user_pk_;
    std::string token_;
};

}  // namespace lumora::devserver
