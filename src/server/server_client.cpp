/*
 * Holds what the server tasks share: the session, the direct-chat ids and the state of the
 * WebSocket chain, and sends REST calls and frames with it. Logins and chains both use a counter
 * to shut out late results: starting one takes the next number, and a result or event counts only
 * while its number is still current. A login runs from begin_login to store_login, a chain from
 * start_chain through attach_chain_connection to detach_chain_connection. Where locks nest, the
 * order is chain, then session, then direct chats; taking them the other way round could deadlock.
 */
#include "server/server_client.hpp"

#include "build_endpoints.hpp"
#include "common/error.hpp"
#include "common/log.hpp"
#include "net/outgoing_frame_queue.hpp"
#include "net/rest_conventions.hpp"
#include "net/websocket_connection.hpp"

namespace lumora {

// Only the two addresses come from the build; the timeouts and the CA file keep their member
// initialisers.
ServerClientOptions ServerClientOptions::build_defaults() {
    ServerClientOptions options;
    options.rest_base = build::rest_base;
    options.websocket_url = build::websocket_url;
    return options;
}

// http_ is built from options_, so options_ must stay declared before it in the class: members are
// initialised in declaration order, not in the order written here.
ServerClient::ServerClient(ServerClientOptions options)
    : options_(std::move(options)), http_(HttpClientOptions{options_.timeout, options_.ca_file}) {}

ServerClient::~ServerClient() = default;

std::string ServerClient::url(std::string_view path,
                              std::initializer_list<PathValue> values) const {
    return api_url(options_.rest_base, path, values);
}

boost::asio::awaitable<HttpResponse> ServerClient::send(std::string method, std::string url,
                                                        std::optional<nlohmann::json> body,
                                                        std::optional<std::string> token,
                                                        std::size_t answer_limit) {
    HttpRequest request{std::move(method), std::move(url), {}, std::nullopt, answer_limit};
    if (token)
        request.headers.emplace_back("Authorization", "Bearer " + *token);
    if (body) {
        request.headers.emplace_back("Content-Type", "application/json");
        // With `replace`, invalid UTF-8 in a string goes out as U+FFFD; the default handler would
        // throw from dump.
        request.body = body->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    co_return co_await http_.send(std::move(request));
}

std::optional<std::string> ServerClient::token() const {
    std::lock_guard lock(session_mutex_);
    return token_;
}

// Works on the copy token() returns, so a sign-out between the check and the return cannot empty
// it.
std::string ServerClient::require_token() const {
    auto current = token();
    if (!current)
        throw Error("Not authenticated");
    return *current;
}

std::optional<std::string> ServerClient::account_pk() const {
    std::lock_guard lock(session_mutex_);
    return account_pk_;
}

std::optional<Identity> ServerClient::identity() const {
    std::lock_guard lock(session_mutex_);
    return identity_;
}

// The caller holds session_mutex_. The account key outlives clear_token and forget_session, so
// signing in again as the same account keeps its chat ids, while a first or different account
// starts with an empty map.
void ServerClient::replace_account_locked(const std::string& account_pk) {
    if (account_pk_ != account_pk) {
        // Chat ids belong to the account that learnt them.
        std::lock_guard chats(direct_chats_mutex_);
        direct_chats_.clear();
    }
    account_pk_ = account_pk;
}

void ServerClient::set_session(const std::string& token, const std::string& account_pk) {
    std::lock_guard lock(session_mutex_);
    // Taking a number without handing out a ticket makes running logins stale: with ticket 3 out,
    // this moves the counter to 4 and store_login refuses 3.
    ++newest_login_;
    token_ = token;
    replace_account_locked(account_pk);
}

void ServerClient::clear_token() {
    std::lock_guard lock(session_mutex_);
    token_.reset();
}

bool ServerClient::session_belongs_to(const Identity& identity) const {
    std::lock_guard lock(session_mutex_);
    return identity_ && identity_->public_key() == identity.public_key();
}

LoginTicket ServerClient::begin_login() {
    std::lock_guard lock(session_mutex_);
    return LoginTicket{++newest_login_};
}

bool ServerClient::is_newest_login(LoginTicket ticket) const {
    std::lock_guard lock(session_mutex_);
    return ticket.number == newest_login_;
}

bool ServerClient::store_login(LoginTicket ticket, const std::string& token,
                               const Identity& identity) {
    std::lock_guard lock(session_mutex_);
    // Check and writes share one lock. Calling is_newest_login first and storing afterwards would
    // let another login start in between.
    if (ticket.number != newest_login_)
        return false;
    token_ = token;
    replace_account_locked(identity.public_key_base58());
    identity_ = identity;
    return true;
}

void ServerClient::forget_session() {
    std::lock_guard lock(session_mutex_);
    ++newest_login_;
    token_.reset();
    identity_.reset();
}

std::optional<std::string> ServerClient::direct_chat(const std::string& peer_pk) const {
    std::lock_guard lock(direct_chats_mutex_);
    const auto it = direct_chats_.find(peer_pk);
    if (it == direct_chats_.end())
        return std::nullopt;
    return it->second;
}

void ServerClient::remember_direct_chat(const std::string& peer_pk, const std::string& chat_id) {
    std::lock_guard lock(direct_chats_mutex_);
    direct_chats_[peer_pk] = chat_id;
}

void ServerClient::ws_send(const std::string& type, const nlohmann::json& payload) {
    // Members in key order: payload, then type.
    const nlohmann::json frame{{"payload", payload}, {"type", type}};
    // Serialised before the lock is taken, so a large payload does not hold up chain changes.
    std::string text = frame.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Without a connection, or once its writer has ended, the frame goes unsaid.
    auto pushed = OutgoingFrameQueue::Pushed::writer_ended;
    {
        // The queue is held only weakly; locking the pointer keeps it alive for the length of the
        // push.
        std::lock_guard lock(chain_mutex_);
        if (const auto sender = chain_sender_.lock())
            pushed = sender->push(std::move(text));
    }
    if (pushed == OutgoingFrameQueue::Pushed::queue_full)
        log::server()->warn("Server WS frame dropped, the send queue is full: {}", type);
}

bool ServerClient::is_live_chain(ChainId chain) const {
    std::lock_guard lock(chain_mutex_);
    return live_chain_ == chain;
}

// The caller holds chain_mutex_. The number moves first: if chain 4 was live, 5 is now, and later
// calls made for 4 are refused. Only a connection that still exists is closed and reported through
// the callback; a chain replaced before it had connected goes quietly.
ServerClient::ChainId ServerClient::take_over_chain_locked(
    const std::function<void()>& on_disconnected) {
    const ChainId chain = ++live_chain_;
    const std::shared_ptr<WebSocketConnection> replaced = chain_connection_.lock();
    if (const std::shared_ptr<OutgoingFrameQueue> sender = chain_sender_.lock())
        sender->close();
    chain_connection_.reset();
    chain_sender_.reset();
    if (replaced) {
        set_ws_connected(false);
        replaced->close();
        on_disconnected();
    }
    return chain;
}

std::optional<ServerClient::ChainId> ServerClient::start_chain(
    const std::string& token, const std::function<void()>& on_disconnected) {
    std::lock_guard lock(chain_mutex_);
    // Reads the session under the chain lock, which fixes the order of the two. An absent token
    // differs from any string, so a signed-out session starts no chain.
    if (this->token() != token)
        return std::nullopt;
    return take_over_chain_locked(on_disconnected);
}

void ServerClient::stop_chain(const std::function<void()>& on_disconnected) {
    std::lock_guard lock(chain_mutex_);
    // The new number is dropped, so no task holds it and no chain counts as live until the next
    // start.
    take_over_chain_locked(on_disconnected);
}

bool ServerClient::attach_chain_connection(ChainId chain,
                                           std::shared_ptr<WebSocketConnection> connection,
                                           std::shared_ptr<OutgoingFrameQueue> sender,
                                           const std::function<void()>& on_connected) {
    std::lock_guard lock(chain_mutex_);
    // A chain can be replaced while it is still connecting; its late connection is turned away
    // here, and closing it is left to the caller.
    if (live_chain_ != chain)
        return false;
    set_ws_connected(true);
    ++connections_opened_;
    // These members are weak pointers, so the move hands over no ownership: the caller must keep
    // its own shared pointers or both objects end with this call.
    chain_connection_ = std::move(connection);
    chain_sender_ = std::move(sender);
    on_connected();
    return true;
}

bool ServerClient::detach_chain_connection(ChainId chain,
                                           const std::function<void()>& on_disconnected) {
    std::lock_guard lock(chain_mutex_);
    // A replaced chain has already had its disconnect reported by take_over_chain_locked, so
    // returning here keeps the callback from running twice.
    if (live_chain_ != chain)
        return false;
    set_ws_connected(false);
    chain_connection_.reset();
    chain_sender_.reset();
    on_disconnected();
    return true;
}

void ServerClient::chain_write_failed(ChainId chain,
                                      const std::shared_ptr<WebSocketConnection>& connection) {
    std::lock_guard lock(chain_mutex_);
    // Comparing the connection as well keeps a late failure on an earlier connection of the same
    // chain from clearing the flag of its successor. The connection stays attached and no callback
    // runs; that is left to detach_chain_connection.
    if (live_chain_ == chain && chain_connection_.lock() == connection)
        set_ws_connected(false);
}

}  // namespace lumora
