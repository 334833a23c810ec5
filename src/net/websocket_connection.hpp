#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace lumora {

struct WebSocketOptions {
    // Certificates to verify a wss server against instead of the system's bundle.
    std::optional<std::string> ca_file;
    // The largest message read; a larger one ends the connection.
    std::size_t read_limit = std::size_t{64} << 20;
    // A connection that brings nothing for half this time is pinged; one that still
    // brings nothing (not even the pong) by the end of it ends like a read error.
    std::chrono::milliseconds idle_timeout{std::chrono::seconds(40)};
};

// One message as the reader sees it. Protocol pings are answered inside, when the
// next read runs: a pong tells the peer that every message before it was handled.
struct WebSocketMessage {
    enum class Kind { text, binary, ended };
    Kind kind = Kind::ended;
    std::string data;
};

// A client WebSocket connection, plain (ws, loopback only) or TLS (wss, with the
// server name sent and the host name verified). Reads and writes run on the
// connection's own strand: the reader and the writer coroutines are spawned on
// `executor()`, at most one read and one write at a time.
class WebSocketConnection {
  public:
    virtual ~WebSocketConnection() = default;

    // Opens the connection; throws lumora::Error with the failure's text.
    static boost::asio::awaitable<std::shared_ptr<WebSocketConnection>> connect(
        std::string url, WebSocketOptions options);

    virtual boost::asio::any_io_executor executor() = 0;
    // The next data message; `ended` after a close frame, a read error or the end
    // of the stream.
    virtual boost::asio::awaitable<WebSocketMessage> read() = 0;
    // Sends one text message; throws lumora::Error when the send fails.
    virtual boost::asio::awaitable<void> write_text(std::string text) = 0;
    // Closes the socket from any thread; a pending read ends, a pending write fails.
    virtual void close() = 0;
};

}  // namespace lumora
