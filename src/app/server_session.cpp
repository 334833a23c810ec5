/*
 * Passes the stored identity and the shared server client from AppState to a login task on the
 * runtime, and ends a session through a hook.
 */
#include "app/server_session.hpp"

#include "app/app.hpp"

namespace lumora {

void start_server_session(const std::shared_ptr<App>& app) {
    auto& state = app->app_state();
    std::optional<Identity> identity = state.identity.copy();
    if (!identity)
        return;

    const auto& hooks = app->hooks();
    if (!hooks.create_server_client || !hooks.server_login_task)
        return;

    std::shared_ptr<ServerClient> client;
    {
        // Held for this block only, so the task is spawned with the lock released.
        auto slot = state.server_client.lock();
        if (!*slot)
            *slot = hooks.create_server_client();
        client = *slot;
    }
    app->runtime().spawn("server login",
                         hooks.server_login_task(app, std::move(*identity), std::move(client)));
}

void end_server_session(App& app) {
    if (const auto& end = app.hooks().end_server_session)
        end(app);
}

}  // namespace lumora
