#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devserver/control_types.hpp"

namespace lumora::devserver {

struct TlsFiles {
    std::string certificate_chain;  // PEM
    std::string private_key;        // PEM
};

// With pings on, the most relayed frames a socket holds unconfirmed; more wait for a pong.
inline constexpr std::size_t unconfirmed_window = 32;

struct DevServerOptions {
    std::uint16_t port = 0;  // 0: any free port
    std::optional<TlsFiles> tls;
    // Serve the control surface over HTTP under /_control/ as well as in-process.
    bool http_control = false;
    // Keep the request journal, headers and bodies with passwords and tokens included, for
    // the control surface; off, nothing of a request outlives its answer.
    bool keep_journal = true;
    // It keeps the newest requests within both bounds, the oldest dropped first.
    std::size_t journal_entries = 1000;
    std::size_t journal_body_bytes = 64 * 1024 * 1024;
    // JSON ping frames and WebSocket pings on every socket; a socket that leaves a ping
    // unanswered until the next is dropped, and a pong confirms the relayed frames before
    // its ping. Zero switches pings off: frames then count as handled once written.
    std::chrono::milliseconds ping_interval{std::chrono::seconds(20)};
    // The largest request body, WebSocket message and frame sent: the client reads no larger
    // frame, and a sealed picture is large (the library defaults, 1 and 16 MiB, are too small).
    std::size_t message_size_limit = 64 * 1024 * 1024;
    // Freeze the service's clock at this Unix time (tests); otherwise it runs.
    std::optional<std::int64_t> clock_start;
};

// The local stand-in for the messaging service: REST under /api/v1 and the WebSocket at
// /ws, on 127.0.0.1 only, with in-memory state. It serves from its own thread from
// construction until destruction; the control calls may be made from any thread.
class DevServer {
  public:
    explicit DevServer(DevServerOptions options = {});
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;
    ~DevServer();

    std::uint16_t port() const;
    std::string rest_base() const;      // "http://127.0.0.1:<port>" (https with TLS)
    std::string websocket_url() const;  // "ws://127.0.0.1:<port>/ws" (wss with TLS)

    // The requests kept in the journal except those of the control surface, oldest first.
    std::vector<JournalEntry> journal() const;
    void clear_journal();

    // The next request with this method and raw path (no query) gets the scripted answer;
    // several scripts on one route are used in the order given.
    void script_next(const std::string& method, const std::string& path, ScriptedAnswer answer);
    // The next WebSocket handshake is refused with this status.
    void refuse_next_websocket(unsigned status);

    std::vector<ConnectionInfo> connections() const;
    // Closes the sockets of one user, or every socket.
    void close_websockets(const std::optional<std::string>& user_pk = std::nullopt);
    void push_text(const std::string& user_pk, const std::string& text);
    void push_binary(const std::string& user_pk, const std::string& bytes);
    void push_ping(const std::string& user_pk, const std::string& data);

    std::int64_t now() const;
    // Moves the clock on and posts the scheduled messages that have come due.
    void advance_clock(std::chrono::seconds by);
    // Answers the new scheduled message's id; throws std::invalid_argument for an unknown
    // chat or a sender who is not a member.
    std::string schedule_message(const ScheduledMessageSpec& message);
    // Answers the new reply's id; throws std::invalid_argument when the user has no ticket.
    std::string reply_to_support(const SupportReplySpec& reply);

    // Publishes a release on the update channel (/updates/latest.json), replacing the last.
    void publish_update(UpdateRelease release);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumora::devserver
