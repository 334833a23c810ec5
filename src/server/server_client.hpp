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
    // Queues one frame {type, payload} for the writer; dropped without a connection,
    // and dropped with a warning naming its type (never its payload) when the queue is full.
    void ws_send(const std::string& type, const nlohmann::json& payload);

    // The connection chain's bookkeeping, kept by connection_chain.cpp: which chain
    // is live, its open connection and the sender of its writer's queue. The chain's
    // tasks own those two: they belong to the runtime, which may go before the client.
    struct ChainSlot {
        std::mutex mutex;
        std::uint64_t live = 0;
        std::weak_ptr<WebSocketConnection> connection;
        std::weak_ptr<OutgoingFrameQueue> sender;
    };
    ChainSlot& chain() { return chain_; }

  private:
    void replace_account_locked(const std::string& account_pk);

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
    ChainSlot chain_;
};

}  // namespace lumora
