#include "support/session_probe.hpp"

#include <condition_variable>

#include "server/server_client.hpp"
#include "server/session_commands.hpp"

namespace lumora::testing {

struct SessionProbe::State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::size_t clients = 0;
    std::vector<Login> logins;
};

SessionProbe::SessionProbe() : state_(std::make_shared<State>()) {}

SubsystemHooks SessionProbe::hooks() {
    SubsystemHooks hooks;
    hooks.create_server_client = [state = state_] {
        std::lock_guard lock(state->mutex);
        ++state->clients;
        // A real client, so that sign-out can end its session; no test here lets
        // it reach a service, and nothing listens on the discard port.
        ServerClientOptions options;
        options.rest_base = "http://127.0.0.1:9";
        options.websocket_url = "ws://127.0.0.1:9/ws";
        return std::make_shared<ServerClient>(std::move(options));
    };
    hooks.server_login_task =
        [state = state_](std::shared_ptr<App>, Identity identity,
                         std::shared_ptr<ServerClient> client) -> boost::asio::awaitable<void> {
        {
            std::lock_guard lock(state->mutex);
            state->logins.push_back({identity.public_key_base58(), std::move(client)});
        }
        state->changed.notify_all();
        co_return;
    };
    // The real end of a session, so that sign-out's effect on the client shows.
    hooks.end_server_session = forget_server_session;
    return hooks;
}

std::size_t SessionProbe::clients_created() const {
    std::lock_guard lock(state_->mutex);
    return state_->clients;
}

std::vector<SessionProbe::Login> SessionProbe::wait_for_logins(std::size_t count) const {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait_for(lock, std::chrono::seconds(5),
                             [&] { return state_->logins.size() >= count; });
    return state_->logins;
}

}  // namespace lumora::testing
