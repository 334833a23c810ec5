#include "server/connection_chain.hpp"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <functional>

#include "app/app.hpp"
#include "app/frame_handlers.hpp"
#include "app/ui_event_payloads.hpp"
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

using ChainId = ServerClient::ChainId;

// Emitted under the chain's lock, in the order the chains changed.
std::function<void()> announce(App& app, const PageEvent<NoPayload>& event) {
    return [&app, &event] { emit_to_ui(app, event); };
}

boost::asio::awaitable<void> run_server_ws(std::shared_ptr<App> app,
                                           std::shared_ptr<ServerClient> client, std::string token,
                                           ChainId chain);

// The identity to log in again with: the client's copy, else the device's identity
// when it is the signed-in account's (an e-mail sign-in leaves the client no copy).
std::optional<Identity> relogin_identity(App& app, const ServerClient& client) {
    if (std::optional<Identity> copy = client.identity())
        return copy;
    std::optional<Identity> device = app.app_state().identity.copy();
    if (device && client.account_pk() == device->public_key_base58())
        return device;
    return std::nullopt;
}

// Logs in again after a connection ended, with back-off, and starts the successor.
// It stops only when the chain is no longer live (a sign-out or a newer chain) or
// the session has nothing left to log in or connect with; every other failure is
// tried again. Without an identity to log in with, the session's token is tried.
boost::asio::awaitable<void> reauth_with_backoff(std::shared_ptr<App> app,
                                                 std::shared_ptr<ServerClient> client,
                                                 ChainId chain) {
    seconds delay = first_relogin_delay;
    while (client->is_live_chain(chain)) {
        const std::optional<Identity> identity = relogin_identity(*app, *client);
        if (!identity) {
            std::optional<std::string> token = client->token();
            if (!token)
                co_return;
            log::server()->info("Server WS retried with the session's token");
            app->runtime().spawn("server websocket",
                                 run_server_ws(app, client, std::move(*token), chain));
            co_return;
        }
        std::string failure;
        try {
            std::string token = co_await authenticate(app, client, *identity);
            if (!client->is_live_chain(chain))
                co_return;
            log::server()->info("Server re-auth OK");
            emit_to_ui(*app, page_events::server_authenticated);
            app->runtime().spawn("server websocket",
                                 run_server_ws(app, client, std::move(token), chain));
            co_return;
        } catch (const LoginSuperseded&) {
            co_return;
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (!client->is_live_chain(chain))
            co_return;
        log::server()->warn("Server re-auth failed (retry in {}s): {}", delay.count(), failure);
        emit_to_ui(*app, page_events::server_connecting, {.retry_in = delay.count()});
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
            client->chain_write_failed(chain, connection);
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
        if (message.kind == WebSocketMessage::Kind::ended || !client->is_live_chain(chain))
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
    if (!client->is_live_chain(chain))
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
        if (!client->is_live_chain(chain))
            co_return;
        log::server()->warn("Server WS connect failed: {} — retry in 15s", failure);
        co_await app->sleeper().async_sleep(connect_failure_wait);
        if (client->is_live_chain(chain))
            co_await reauth_with_backoff(app, client, chain);
        co_return;
    }

    auto queue = std::make_shared<OutgoingFrameQueue>(connection->executor());
    if (!client->attach_chain_connection(chain, connection, queue,
                                         announce(*app, page_events::server_connected))) {
        connection->close();
        co_return;
    }
    log::server()->info("Server WS connected");
    // What waited in the outbox goes out with this connection.
    app->app_state().outbox_wake.notify();
    boost::asio::co_spawn(connection->executor(), ws_writer_task(queue, connection, client, chain),
                          boost::asio::detached);
    co_await boost::asio::co_spawn(connection->executor(),
                                   read_loop(app, client, connection, chain),
                                   boost::asio::use_awaitable);

    if (!client->detach_chain_connection(chain, announce(*app, page_events::server_disconnected)))
        co_return;
    // The writer sends what was queued, then closes the socket.
    queue->finish();
    log::server()->info("Server WS disconnected — reconnecting in 10s");
    co_await app->sleeper().async_sleep(disconnect_wait);
    if (client->is_live_chain(chain))
        co_await reauth_with_backoff(app, client, chain);
}

}  // namespace

void start_connection_chain(const std::shared_ptr<App>& app,
                            const std::shared_ptr<ServerClient>& client, std::string token) {
    // A sign-out or a newer login since this token was stored: its session is
    // over, and a chain on it would serve an identity that is gone.
    const std::optional<ChainId> chain =
        client->start_chain(token, announce(*app, page_events::server_disconnected));
    if (!chain) {
        log::server()->info("Server WS not started: the session has ended");
        return;
    }
    app->runtime().spawn("server websocket", run_server_ws(app, client, std::move(token), *chain));
}

void stop_connection_chain(App& app, ServerClient& client) {
    client.stop_chain(announce(app, page_events::server_disconnected));
}

}  // namespace lumora
