/*
 * Carries out the page's connect, disconnect and status commands and the sign-out step, all on the
 * one client kept in the app state's slot. Connecting logs in, saves the token as a setting and
 * then starts the connection chain; a failed login throws before either of the last two.
 */
#include "server/session_commands.hpp"

#include "app/app.hpp"
#include "app/command_handlers.hpp"
#include "app/subsystem_hooks.hpp"
#include "app/ui_event_payloads.hpp"
#include "common/error.hpp"
#include "server/connection_chain.hpp"
#include "server/server_client.hpp"
#include "server/session_login.hpp"
#include "server/session_task.hpp"

namespace lumora {
namespace {

boost::asio::awaitable<nlohmann::ordered_json> server_connect(std::shared_ptr<App> app,
                                                              CommandArgs) {
    // A copy, so the identity slot is not locked while the login waits on the network.
    std::optional<Identity> identity = app->app_state().identity.copy();
    if (!identity)
        throw Error("No identity");
    std::shared_ptr<ServerClient> client = ensure_server_client(*app);
    std::string token = co_await authenticate(app, client, std::move(*identity));
    store_session_token(*app, token);
    // Must follow authenticate, which puts the token into the client: start_chain refuses a token
    // that is not the session's current one.
    start_connection_chain(app, client, std::move(token));
    // The page never needs the bearer token.
    co_return nullptr;
}

nlohmann::ordered_json server_disconnect(const std::shared_ptr<App>& app, const CommandArgs&) {
    if (auto client = app->app_state().server_client.copy()) {
        client->set_ws_connected(false);
        client->clear_token();
    }
    // Sent even when the slot holds no client, so the page gets its event either way.
    emit_to_ui(*app, page_events::server_disconnected);
    return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> server_status(std::shared_ptr<App> app,
                                                             CommandArgs) {
    nlohmann::ordered_json status{
        {"connected", false}, {"authenticated", false}, {"public_key", nullptr}};
    if (auto client = app->app_state().server_client.copy()) {
        status["connected"] = client->ws_connected();
        status["authenticated"] = client->token().has_value();
        // The account key survives clear_token, so after a disconnect the status can show a public
        // key with `authenticated` false.
        if (auto key = client->account_pk())
            status["public_key"] = *key;
    }
    co_return status;
}

}  // namespace

std::shared_ptr<ServerClient> make_server_client(App& app) {
    const auto& create = app.hooks().create_server_client;
    return create ? create() : std::make_shared<ServerClient>();
}

std::shared_ptr<ServerClient> ensure_server_client(App& app) {
    // The slot stays locked from the check to the assignment, so two callers at once cannot create
    // two clients.
    auto slot = app.app_state().server_client.lock();
    if (!*slot)
        *slot = make_server_client(app);
    return *slot;
}

void forget_server_session(App& app) {
    if (auto client = app.app_state().server_client.copy()) {
        // Forgetting comes before stopping: once the token is gone no chain can start with it, and
        // the stop then ends one that started earlier. In the other order a chain could start
        // between the two steps.
        client->forget_session();
        stop_connection_chain(app, *client);
    }
    // Outside the condition, so a saved token is cleared even if no client was ever made.
    store_session_token(app, "");
}

void register_session_commands(CommandHandlers& handlers) {
    handlers.add_async("server_connect", server_connect);
    handlers.add_sync("server_disconnect", server_disconnect);
    handlers.add_async("server_status", server_status);
}

void install_session_hooks(SubsystemHooks& hooks) {
    hooks.create_server_client = [] { return std::make_shared<ServerClient>(); };
    hooks.server_login_task = server_login_task;
    hooks.end_server_session = forget_server_session;
}

}  // namespace lumora
