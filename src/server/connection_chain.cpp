#include "server/connection_chain.hpp"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>

#include "app/app.hpp"
#include "app/frame_handlers.hpp"
#include "app/ui_events.hpp"
#include "common/log.hpp"
#include "net/outgoing_frame_queue.hpp"
#include "net/rest_conventions.hpp"
#include "net/websocket_connection.hpp"
#include "server/server_client.hpp"
#include "server/session_login.hpp"

namespace lumora {
namespace {

using std::chrono::seconds;

constexpr seconds connect_failure_wait{15};
constexpr seconds disconnect_wait{10};
constexpr seconds first_relogin_delay{10};
constexpr seconds longest_relogin_delay{60};

using ChainId = std::uint64_t;

bool is_live(ServerClient& client, ChainId chain) {
    auto& slot = client.chain();
    std::lock_guard lock(slot.mutex);
    return slot.live == chain;
}

// Makes a new chain the live one; the one it replaces is shut down here, so that
// its flag, sender and "server-disconnected" are settled before the new one
// connects. Called with the slot's lock held; the chain events are emitted under
// it, so that they reach the UI in the order the chains changed.
ChainId take_over_locked(App& app, ServerClient& client) {
    auto& slot = client.chain();
    const ChainId chain = ++slot.live;
    const std::shared_ptr<WebSocketConnection> replaced = slot.connection.lock();
    if (const std::shared_ptr<OutgoingFrameQueue> sender = slot.sender.lock())
        sender->close();
    slot.connection.reset();
    slot.sender.reset();
    if (replaced) {
        client.set_ws_connected(false);
        replaced->close();
        emit_to_ui(app, events::server_disconnected, nullptr);
    }
    return chain;
}

boost::asio::awaitable<void> run_server_ws(std::shared_ptr<App> app,
                                           std::shared_ptr<ServerClient> client, std::string token,
                                           ChainId chain);

// Logs in again after a connection ended, with back-off, and starts the successor.
boost::asio::awaitable<void> reauth_with_backoff(std::shared_ptr<App> app,
                                                 std::shared_ptr<ServerClient> client,
                                                 ChainId chain) {
    const std::optional<Identity> identity = client->identity();
    if (!identity)
        co_return;
    seconds delay = first_relogin_delay;
    while (is_live(*client, chain)) {
        std::string failure;
        try {
            std::string token = co_await authenticate(app, client, *identity);
            if (!is_live(*client, chain))
                co_return;
            log::server()->info("Server re-auth OK");
            emit_to_ui(*app, events::server_authenticated, nullptr);
            app->runtime().spawn("server websocket",
                                 run_server_ws(app, client, std::move(token), chain));
            co_return;
        } catch (const LoginSuperseded&) {
            co_return;
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (!is_live(*client, chain))
            co_return;
        log::server()->warn("Server re-auth failed (retry in {}s): {}", delay.count(), failure);
        emit_to_ui(*app, events::server_connecting, {{"retry_in", delay.count()}});
        co_await app->sleeper().async_sleep(delay);
        delay = std::min(delay * 2, longest_relogin_delay);
    }
}

// The only user of the sending half: frames leave in queue order.
boost::asio::awaitable<void> ws_writer_task(std::shared_ptr<OutgoingFrameQueue> queue,
                                            std::shared_ptr<WebSocketConnection> connection,
                                            std::shared_ptr<ServerClient> client, ChainId chain) {
    while (auto text = co_await queue->next()) {
        bool sent = true;
        try {
            co_await connection->write_text(std::move(*text));
        } catch (const std::exception&) {
            sent = false;
        }
        if (!sent) {
            auto& slot = client->chain();
            std::lock_guard lock(slot.mutex);
            if (slot.live == chain && slot.connection.lock() == connection)
                client->set_ws_connected(false);
            break;
        }
    }
    connection->close();
}

boost::asio::awaitable<void> read_loop(std::shared_ptr<App> app,
                                       std::shared_ptr<ServerClient> client,
                                       std::shared_ptr<WebSocketConnection> connection,
                                       ChainId chain) {
    while (true) {
        WebSocketMessage message = co_await connection->read();
        if (message.kind == WebSocketMessage::Kind::ended || !is_live(*client, chain))
            break;
        if (message.kind != WebSocketMessage::Kind::text)
            continue;
        // A frame that fails its handler (decryption, a malformed record) is lost
        // alone; the connection reads on. One the program could not keep ends the
        // connection unconfirmed, so that the service sends it again.
        try {
            app->frames().dispatch(app, message.data);
        } catch (const FrameNotKept& error) {
            log::server()->warn("Server WS closed, a frame was not kept: {}", error.what());
            break;
        } catch (const std::exception& error) {
            log::server()->warn("Server WS event not handled: {}", error.what());
        }
    }
}

boost::asio::awaitable<void> run_server_ws(std::shared_ptr<App> app,
                                           std::shared_ptr<ServerClient> client, std::string token,
                                           ChainId chain) {
    if (!is_live(*client, chain))
        co_return;
    // The token rides as a query value, encoded; it never goes into a log record.
    const std::string url = client->options().websocket_url + "?token=" + encode_query_value(token);
    log::server()->info("Connecting server WS...");

    std::shared_ptr<WebSocketConnection> connection;
    std::string failure;
    // Named, not a temporary in the co_await: GCC 12 destroys a braced temporary
    // handed to a coroutine twice.
    WebSocketOptions options;
    options.ca_file = client->options().ca_file;
    options.idle_timeout = client->options().websocket_idle_timeout;
    try {
        connection = co_await WebSocketConnection::connect(url, std::move(options));
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!connection) {
        if (!is_live(*client, chain))
            co_return;
        log::server()->warn("Server WS connect failed: {} — retry in 15s", failure);
        co_await app->sleeper().async_sleep(connect_failure_wait);
        if (is_live(*client, chain))
            co_await reauth_with_backoff(app, client, chain);
        co_return;
    }

    auto queue = std::make_shared<OutgoingFrameQueue>(connection->executor());
    {
        auto& slot = client->chain();
        std::lock_guard lock(slot.mutex);
        if (slot.live != chain) {
            connection->close();
            co_return;
        }
        client->set_ws_connected(true);
        slot.connection = connection;
        slot.sender = queue;
        emit_to_ui(*app, events::server_connected, nullptr);
    }
    log::server()->info("Server WS connected");
    boost::asio::co_spawn(connection->executor(), ws_writer_task(queue, connection, client, chain),
                          boost::asio::detached);
    co_await boost::asio::co_spawn(connection->executor(),
                                   read_loop(app, client, connection, chain),
                                   boost::asio::use_awaitable);

    {
        auto& slot = client->chain();
        std::lock_guard lock(slot.mutex);
        if (slot.live != chain)
            co_return;
        client->set_ws_connected(false);
        slot.connection.reset();
        slot.sender.reset();
        emit_to_ui(*app, events::server_disconnected, nullptr);
    }
    // The writer sends what was queued, then closes the socket.
    queue->finish();
    log::server()->info("Server WS disconnected — reconnecting in 10s");
    co_await app->sleeper().async_sleep(disconnect_wait);
    if (is_live(*client, chain))
        co_await reauth_with_backoff(app, client, chain);
}

}  // namespace

void start_connection_chain(const std::shared_ptr<App>& app,
                            const std::shared_ptr<ServerClient>& client, std::string token) {
    ChainId chain = 0;
    {
        auto& slot = client->chain();
        std::lock_guard lock(slot.mutex);
        // A sign-out or a newer login since this token was stored: its session is
        // over, and a chain on it would serve an identity that is gone.
        if (client->token() != token) {
            log::server()->info("Server WS not started: the session has ended");
            return;
        }
        chain = take_over_locked(*app, *client);
    }
    app->runtime().spawn("server websocket", run_server_ws(app, client, std::move(token), chain));
}

void stop_connection_chain(App& app, ServerClient& client) {
    std::lock_guard lock(client.chain().mutex);
    take_over_locked(app, client);
}

}  // namespace lumora
