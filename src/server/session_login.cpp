#include "server/session_login.hpp"

#include <optional>

#include "app/app.hpp"
#include "common/log.hpp"
#include "server/challenge_login.hpp"
#include "server/profile_nickname.hpp"
#include "server/server_client.hpp"

namespace lumora {
namespace {

bool holds_identity(AppState& state, const Identity& identity) {
    const auto slot = state.identity.lock();
    return slot->has_value() && (*slot)->public_key() == identity.public_key();
}

// Whether a login begun after `start_token` was read has stored a session since.
// Only that ends an attempt: a newer one that has merely started may fail too.
bool newer_session_stored(const ServerClient& client,
                          const std::optional<std::string>& start_token) {
    const auto token = client.token();
    return token && token != start_token;
}

}  // namespace

boost::asio::awaitable<std::string> authenticate(std::shared_ptr<App> app,
                                                 std::shared_ptr<ServerClient> client,
                                                 Identity identity) {
    AppState& state = app->app_state();
    // A task of a signed-out identity asks the service for nothing more.
    if (!holds_identity(state, identity))
        throw LoginSuperseded();
    const std::optional<std::string> start_token = client->token();
    const LoginTicket ticket = client->begin_login();
    std::string token;
    try {
        token = co_await exchange_challenge(*client, identity);
    } catch (const Error&) {
        if (newer_session_stored(*client, start_token))
            throw LoginSuperseded();
        throw;
    }
    if (!holds_identity(state, identity))
        throw LoginSuperseded();
    if (!client->store_login(ticket, token, identity)) {
        if (newer_session_stored(*client, start_token))
            throw LoginSuperseded();
        // The newer login is still under way and may fail: the caller tries again.
        throw Error("Login overtaken by a newer one still under way");
    }
    app->runtime().spawn("profile nickname",
                         settle_profile_nickname(app, client, identity.public_key_base58()));
    co_return token;
}

}  // namespace lumora
