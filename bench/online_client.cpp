/*
 * Sets up a client with its own identity against an in-process service, for benchmarks that need a
 * live connection. The options supply the command handlers and session hooks, and the constructor
 * registers the identity and profile before it starts the session. It does not check that the
 * WebSocket came up; wait_connected polls for that.
 */
#include "online_client.hpp"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <thread>

#include "app/invocation.hpp"
#include "app/server_session.hpp"
#include "bench_app.hpp"
#include "program/registrations.hpp"
#include "server/server_client.hpp"
#include "server/session_commands.hpp"
#include "server/session_task.hpp"
#include "support/service_login.hpp"

namespace lumora::bench {
namespace {

testing::TestAppOptions online_options(const devserver::DevServer& service) {
    testing::TestAppOptions options;
    options.commands = all_command_handlers();
    ServerClientOptions client_options = testing::service_client_options(service);
    // The real client's limit: a busy service must not turn waits into failures here.
    client_options.timeout = std::chrono::seconds(20);
    // The hook outlives this function's locals, so it captures the options by value; each call
    // builds a new client from them.
    options.hooks.create_server_client = [client_options] {
        return std::make_shared<ServerClient>(client_options);
    };
    options.hooks.server_login_task = server_login_task;
    options.hooks.end_server_session = forget_server_session;
    return options;
}

}  // namespace

OnlineClient::OnlineClient(const devserver::DevServer& service, const std::string& nickname)
    : identity_(Identity::generate()), app_(online_options(service)) {
    app_.register_state(identity_, Profile{nickname, key()});
    start_server_session(app_.app);
}

bool OnlineClient::connected() {
    // Works on one copy of the pointer, so the null check and the query see the same client;
    // having no client counts as not connected.
    const auto client = app_.app->app_state().server_client.copy();
    return client && client->ws_connected();
}

bool OnlineClient::wait_connected(std::chrono::seconds limit) {
    return wait_until([this] { return connected(); }, limit);
}

nlohmann::ordered_json OnlineClient::call(const std::string& command, nlohmann::json args) {
    return call_answered_at_once(*app_.app, command, std::move(args));
}

void OnlineClient::add_contact(const std::string& public_key, const std::string& nickname) {
    Contact contact;
    contact.public_key = public_key;
    contact.nickname = nickname;
    contact.status = "online";
    storage()->upsert_contact(contact);
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One last check catches a condition that came true during the final sleep. A limit of zero
    // skips the loop and still tests once.
    return condition();
}

devserver::DevServerOptions measuring_service_options() {
    devserver::DevServerOptions options;
    options.keep_journal = false;
    return options;
}

}  // namespace lumora::bench
