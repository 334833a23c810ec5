#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "connection.hpp"
#include "devserver/dev_server.hpp"
#include "devserver/http_types.hpp"

namespace lumora::devserver {

// How to answer one HTTP request: the response and how to misbehave while giving it.
struct Reply {
    HttpResponse response;
    std::chrono::milliseconds delay{0};
    bool stall = false;
    bool close_mid_answer = false;
};

// Whether a WebSocket handshake may go ahead: the answer that refuses it, or the user.
struct Admission {
    std::optional<HttpResponse> refusal;
    std::string user_pk;
    std::string token;
};

// What the network code asks of the service. Called on the network thread.
class Endpoint {
  public:
    virtual ~Endpoint() = default;
    virtual Reply answer(const HttpRequest& request) = 0;
    virtual Admission admit(const HttpRequest& request) = 0;
    virtual void opened(const std::shared_ptr<Connection>& connection) = 0;
    virtual void received(const Connection& connection, std::string_view text) = 0;
    virtual void closed(const Connection& connection) = 0;
    // A keep-alive ping is due on the socket; the endpoint writes it.
    virtual void ping_due(Connection& connection) = 0;
    virtual void pong_received(const Connection& connection, std::string_view data) = 0;
};

struct NetworkOptions {
    std::uint16_t port = 0;
    std::optional<TlsFiles> tls;
    std::chrono::milliseconds ping_interval{std::chrono::seconds(20)};
    std::size_t message_size_limit = 64 * 1024 * 1024;
};

// HTTP/1.1 and WebSocket on 127.0.0.1, plain or TLS, served by one thread of its own.
class NetworkServer {
  public:
    // Binds and starts serving; throws std::runtime_error when the port or TLS files fail.
    NetworkServer(Endpoint& endpoint, const NetworkOptions& options);
    NetworkServer(const NetworkServer&) = delete;
    NetworkServer& operator=(const NetworkServer&) = delete;
    ~NetworkServer();

    std::uint16_t port() const;
    // Runs the call on the network thread once the delay has passed (unless stopped first).
    void run_after(std::chrono::milliseconds delay, std::function<void()> call);
    // Stops serving and joins the thread; sockets are released with the server.
    void stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumora::devserver
