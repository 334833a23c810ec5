/*
 * Tries to log an identity in until one attempt succeeds, with a growing pause between attempts.
 * Each pass of the loop awaits authenticate, and its token is saved, announced to the UI and
 * handed to the connection chain before the coroutine ends. A failed attempt is logged and sent to
 * the UI together with the wait that follows.
 */
#include "server/session_task.hpp"

#include <algorithm>
#include <chrono>

#include "app/app.hpp"
#include "app/ui_event_payloads.hpp"
#include "common/log.hpp"
#include "server/connection_chain.hpp"
#include "server/server_client.hpp"
#include "server/session_login.hpp"

namespace lumora {

using std::chrono::seconds;

void store_session_token(App& app, const std::string& token) {
    try {
        app.app_state().storage.lock()->set_setting("server_token", token);
    } catch (const std::exception& error) {
        log::lib()->debug("Cannot store the session token: {}", error.what());
    }
}

boost::asio::awaitable<void> server_login_task(std::shared_ptr<App> app, Identity identity,
                                               std::shared_ptr<ServerClient> client) {
    seconds delay{5};
    while (!(client->ws_connected() && client->session_belongs_to(identity))) {
        // C++ allows no co_await inside a catch handler, so the error text is kept here and the
        // sleep follows the try block.
        std::string failure;
        try {
            std::string token = co_await authenticate(app, client, identity);
            store_session_token(*app, token);
            log::lib()->info("Server auth OK");
            emit_to_ui(*app, page_events::server_authenticated);
            // The token is moved away here, so storing it has to come first.
            start_connection_chain(app, client, std::move(token));
            co_return;
        } catch (const LoginSuperseded&) {
            co_return;
        } catch (const std::exception& error) {
            failure = error.what();
        }
        log::lib()->warn("Server auth failed (retry in {}s): {}", delay.count(), failure);
        emit_to_ui(*app, page_events::server_connecting, {.retry_in = delay.count()});
        co_await app->sleeper().async_sleep(delay);
        // The waits run 5, 10, 20, 40, 60, 60: doubling 40 gives 80, which the cap cuts to 60.
        delay = std::min(delay * 2, seconds{60});
    }
}

}  // namespace lumora
