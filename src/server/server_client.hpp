#pragma once

#include <atomic>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/identity.hpp"
#include "net/http_client.hpp"
#include "net/rest_conventions.hpp"

namespace lumora {

class App;
class WebSocketConnection;
class OutgoingFrameQueue;

// Where the service is and how to reach it; the build's values by default.
struct ServerClientOptions {
    std::string rest_base;
    std::string websocket_url;
    // How long the WebSocket may stay silent (a ping goes out half-way) before it
    // counts as ended.
    std::chrono::milliseconds websocket_idle_timeout{std::chrono::seconds(40)};
    std::chrono::milliseconds timeout{std::chrono::seconds(20)};
    // The sign-in calls wait longer for the service (it may take its time over a
    // password), but not for ever.
    std::chrono::milliseconds sign_in_timeout{std::chrono::minutes(2)};
    // Certificates to verify the service against instead of the system's bundle.
    std::optional<std::string> ca_file;

    static ServerClientOptions build_defaults();
};

// What a login start holds to store its result later: the start's number.
struct LoginTicket {
    std::uint64_t number = 0;
};

// The one client through which the program talks to the service: the HTTP client
// and the session state the server tasks share. Every member sits behind its own
// small lock (or is atomic); no lock is held across a network call or a wait.
class ServerClient {
  public:
    explicit ServerClient(ServerClientOptions options = ServerClientOptions::build_defaults());
    ServerClient(const ServerClient&) = delete;
    ServerClient& operator=(const ServerClient&) = delete;
    ~ServerClient();

    const ServerClientOptions& options() const { return options_; }
    HttpClient& http() { return http_; }

    // The REST base followed by the path, each "{key}" its value as one encoded segment.
    std::string url(std::string_view path, std::initializer_list<PathValue> values = {}) const;
    // Sends one REST call: the bearer header when a token is given, the JSON body
    // with its content type when there is one, nothing of either otherwise. A longer
    // answer body than `answer_limit` fails as a transport error.
    boost::asio::awaitable<HttpResponse> send(std::string method, std::string url,
                                              std::optional<nlohmann::json> body,
                                              std::optional<std::string> token,
                                              std::size_t answer_limit = default_answer_limit);

    // Session state.
    std::optional<std::string> token() const;
    // The token, or lumora::Error "Not authenticated".
    std::string require_token() const;
    std::optional<std::string> account_pk() const;
    std::optional<Identity> identity() const;
    // A session from the e-mail sign-in: token and account key. It supersedes any
    // challenge login still running.
    void set_session(const std::string& token, const std::string& account_pk);
    void clear_token();
    // Whether the session in place is the one of this identity.
    bool session_belongs_to(const Identity& identity) const;

    // Logins. Each start takes a ticket; its result is stored only while the
    // ticket is still the newest, in one step with the check.
    LoginTicket begin_login();
    bool is_newest_login(LoginTicket ticket) const;
    bool store_login(LoginTicket ticket, const std::string& token, const Identity& identity);
    // Forgets the session of a signed-out identity: running logins store nothing,
    // the token and the identity copy go.
    void forget_session();

    // Direct-chat ids of the service by peer key; cleared when the account changes.
    std::optional<std::string> direct_chat(const std::string& peer_pk) const;
    void remember_direct_chat(const std::string& peer_pk, const std::string& chat_id);

    // The WebSocket.
    bool ws_connected() const { return ws_connected_->load(); }
    void set_ws_connected(bool connected) { ws_connected_->exchange(connected); }
    // How many connections a chain has opened so far: a change tells a watcher that
    // the service is reachable again, however briefly it was away.
    std::uint64_t connections_opened() const { return connections_opened_.load(); }
    // Queues one frame {type, payload} for the writer; dropped without a connection,
    // and dropped with a warning naming its type (never its payload) when the queue is full.
    void ws_send(const std::string& type, const nlohmann::json& payload);

    // The connection chain's bookkeeping, for connection_chain.cpp: which chain is
    // live, its open connection and the sender of its writer's queue, behind one
    // lock of their own. The chain's tasks own the connection and the sender: they
    // belong to the runtime, which may go before the client. Each `on_…` callback
    // runs under that lock, so that the chain events it emits reach the page in
    // the order the chains changed; it must not call back into the chain.
    using ChainId = std::uint64_t;
    bool is_live_chain(ChainId chain) const;
    // Makes a new chain the live one, while `token` is still the session token (a
    // sign-out or a newer login may have come in between: nothing then). The chain
    // it replaces is shut down first: its sender and socket close and, when it was
    // connected, the connected flag drops and `on_disconnected` runs.
    std::optional<ChainId> start_chain(const std::string& token,
                                       const std::function<void()>& on_disconnected);
    // Shuts the live chain down as start_chain does, leaving none live (sign-out).
    void stop_chain(const std::function<void()>& on_disconnected);
    // The live chain's connection is open: it and its writer's sender are kept, the
    // connected flag is set and `on_connected` runs. False, with nothing kept, when
    // `chain` is live no more.
    bool attach_chain_connection(ChainId chain, std::shared_ptr<WebSocketConnection> connection,
                                 std::shared_ptr<OutgoingFrameQueue> sender,
                                 const std::function<void()>& on_connected);
    // The chain's connection ended: while `chain` is live, the connection and
    // sender are forgotten, the connected flag drops and `on_disconnected` runs.
    // False when another chain is live.
    bool detach_chain_connection(ChainId chain, const std::function<void()>& on_disconnected);
    // A write on `connection` failed: the connected flag drops while that is the
    // live chain's connection.
    void chain_write_failed(ChainId chain, const std::shared_ptr<WebSocketConnection>& connection);

  private:
    void replace_account_locked(const std::string& account_pk);
    ChainId take_over_chain_locked(const std::function<void()>& on_disconnected);

    const ServerClientOptions options_;
    HttpClient http_;

    mutable std::mutex session_mutex_;
    std::optional<std::string> token_;
    std::optional<std::string> account_pk_;
    std::optional<Identity> identity_;
    std::uint64_t newest_login_ = 0;

    mutable std::mutex direct_chats_mutex_;
    std::map<std::string, std::string> direct_chats_;

    std::shared_ptr<std::atomic<bool>> ws_connected_ = std::make_shared<std::atomic<bool>>(false);
    std::atomic<std::uint64_t> connections_opened_{0};

    // The chain's bookkeeping; taken before the session lock when both are held.
    mutable std::mutex chain_mutex_;
    ChainId live_chain_ = 0;
    std::weak_ptr<WebSocketConnection> chain_connection_;
    std::weak_ptr<OutgoingFrameQueue> chain_sender_;
};

}  // namespace lumora
