#include "server/session_login.hpp"

#include "app/app.hpp"
#include "common/log.hpp"
#include "server/challenge_login.hpp"
#include "server/rest_conventions.hpp"
#include "server/server_client.hpp"

namespace lumora {
namespace {

bool holds_identity(AppState& state, const Identity& identity) {
    const auto slot = state.identity.lock();
    return slot->has_value() && (*slot)->public_key() == identity.public_key();
}

std::string stored_nickname(AppState& state) {
    try {
        return state.storage.lock()->get_setting("nickname").value_or("");
    } catch (const std::exception&) {
        return {};
    }
}

// Without it the service knows no name for a key-only account, and peers see
// every request from it as coming from an unknown user.
boost::asio::awaitable<void> send_nickname(std::shared_ptr<ServerClient> client, std::string token,
                                           std::string nickname) {
    std::string failure;
    try {
        nlohmann::json body{{"nickname", nickname}};
        const HttpResponse response = co_await client->send(
            "PATCH", client->url("/api/v1/users/me"), std::move(body), token);
        if (response.status < 200 || response.status > 299) {
            failure = "Update profile error " + status_text(response.status) + ": " +
                      body_text(response.body);
        }
    } catch (const std::exception& error) {
        failure = std::string("Update profile failed: ") + error.what();
    }
    if (!failure.empty()) log::server()->warn("Profile nickname not sent: {}", failure);
}

}  // namespace

boost::asio::awaitable<std::string> authenticate(std::shared_ptr<App> app,
                                                 std::shared_ptr<ServerClient> client,
                                                 Identity identity) {
    const LoginTicket ticket = client->begin_login();
    std::string token;
    try {
        token = co_await exchange_challenge(*client, identity);
    } catch (const Error&) {
        if (!client->is_newest_login(ticket)) throw LoginSuperseded();
        throw;
    }
    AppState& state = app->app_state();
    if (!holds_identity(state, identity) || !client->store_login(ticket, token, identity)) {
        throw LoginSuperseded();
    }
    if (std::string nickname = stored_nickname(state); !nickname.empty()) {
        app->runtime().spawn("profile nickname",
                             send_nickname(client, token, std::move(nickname)));
    }
    co_return token;
}

}  // namespace lumora
