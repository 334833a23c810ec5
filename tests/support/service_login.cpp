/*
 * Builds a server client that has gone through the real challenge log-in against an in-process
 * service, and checks at the end of a test that background work has let go of it. The log-in
 * coroutine is run to its end before the client is returned.
 */
#include "support/service_login.hpp"

#include "server/challenge_login.hpp"
#include "support/eventually.hpp"
#include "support/run_coroutine.hpp"

namespace lumora::testing {

devserver::DevServerOptions quiet_service_options() {
    devserver::DevServerOptions options;
    options.ping_interval = std::chrono::seconds(0);
    options.clock_start = 1'700'000'000;
    return options;
}

ServerClientOptions service_client_options(const devserver::DevServer& service) {
    ServerClientOptions options;
    options.rest_base = service.rest_base();
    options.websocket_url = service.websocket_url();
    options.timeout = std::chrono::seconds(5);
    return options;
}

std::shared_ptr<ServerClient> logged_in_client(const devserver::DevServer& service,
                                               const Identity& identity) {
    auto client = std::make_shared<ServerClient>(service_client_options(service));
    // The ticket is taken before the exchange starts and handed back with the token, which ties
    // the stored session to this log-in.
    const LoginTicket ticket = client->begin_login();
    const std::string token = run_coroutine(exchange_challenge(*client, identity));
    client->store_login(ticket, token, identity);
    return client;
}

bool client_tasks_ended(App& app) {
    // An empty slot counts as ended at once, without waiting.
    const auto client = app.app_state().server_client.copy();
    // Held by the slot and by this copy alone.
    return !client || eventually([&] { return client.use_count() == 2; });
}

}  // namespace lumora::testing
