#include "server/email_sign_in_commands.hpp"

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.hpp"
#include "app/command_args.hpp"
#include "app/command_handlers.hpp"
#include "common/json_depth.hpp"
#include "net/http_client.hpp"
#include "net/rest_conventions.hpp"
#include "server/connection_chain.hpp"
#include "server/server_client.hpp"
#include "server/session_commands.hpp"
#include "server/session_task.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

const json* member(const json& value, std::string_view key) {
    if (!value.is_object())
        return nullptr;
    const auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

// The key of the account an answer names: `user.public_key`, or the empty text.
std::string answered_account_key(const json& answer) {
    const json* user = member(answer, "user");
    const json* key = user ? member(*user, "public_key") : nullptr;
    return key && key->is_string() ? key->get<std::string>() : std::string();
}

// The client the session goes to: the one held, or a fresh one that joins the slot
// only once a session exists, so a refused sign-in changes nothing.
struct SignInClient {
    std::shared_ptr<ServerClient> held;
    std::shared_ptr<ServerClient> fresh;

    const ServerClient& current() const { return held ? *held : *fresh; }

    std::shared_ptr<ServerClient> keep(App& app) {
        if (held)
            return held;
        auto slot = app.app_state().server_client.lock();
        if (!*slot)
            *slot = std::move(fresh);
        return *slot;
    }
};

// The request and the client are built in plain functions: g++ 12 mis-builds
// aggregates holding strings inside a coroutine.

// A client of its own, with the long time-out of the sign-in calls.
HttpClientOptions sign_in_client_options(const ServerClientOptions& options) {
    return HttpClientOptions{options.sign_in_timeout, options.ca_file};
}

// The request carries a password or a temporary token: no bearer token.
HttpRequest sign_in_request(const ServerClientOptions& options, std::string_view path,
                            const json& body) {
    return HttpRequest{"POST",
                       api_url(options.rest_base, path),
                       {{"Content-Type", "application/json"}},
                       body.dump(-1, ' ', false, json::error_handler_t::replace)};
}

// Like every client it follows no redirect. Neither the body nor the answer is
// logged or kept.
boost::asio::awaitable<HttpResponse> post_sign_in(const ServerClientOptions& options,
                                                  std::string_view path, const json& body) {
    HttpClient http(sign_in_client_options(options));
    HttpRequest request = sign_in_request(options, path, body);
    co_return co_await http.send(std::move(request));
}

// `registered_key`: the key an account was just registered for, which the session
// is filed under whatever the answer says.
boost::asio::awaitable<ordered_json> sign_in(std::shared_ptr<App> app, std::string_view path,
                                             json body, std::optional<std::string> registered_key) {
    SignInClient target;
    target.held = app->app_state().server_client.copy();
    if (!target.held)
        target.fresh = make_server_client(*app);
    const ServerClientOptions options = target.current().options();

    const HttpResponse response = co_await post_sign_in(options, path, body);
    json answer = parse_untrusted_json(response.body);
    const json* token_member = member(answer, "token");
    if (!token_member || !token_member->is_string())
        co_return answer;

    const std::string token = token_member->get<std::string>();
    const std::string account_key = registered_key ? *registered_key : answered_account_key(answer);
    std::shared_ptr<ServerClient> client = target.keep(*app);
    client->set_session(token, account_key);
    store_session_token(*app, token);
    start_connection_chain(app, client, token);
    co_return answer;
}

boost::asio::awaitable<ordered_json> server_email_login(std::shared_ptr<App> app,
                                                        CommandArgs args) {
    json body{{"email_or_username", args.text("emailOrUsername")},
              {"password", args.text("password")}};
    co_return co_await sign_in(std::move(app), "/api/v1/auth/email/login", std::move(body),
                               std::nullopt);
}

boost::asio::awaitable<ordered_json> server_email_register(std::shared_ptr<App> app,
                                                           CommandArgs args) {
    std::string public_key = args.text("pk");
    json body{{"email", args.text("email")},
              {"password", args.text("password")},
              {"public_key", public_key},
              {"username", args.text("username")}};
    co_return co_await sign_in(std::move(app), "/api/v1/auth/email/register", std::move(body),
                               std::move(public_key));
}

boost::asio::awaitable<ordered_json> server_totp_verify(std::shared_ptr<App> app,
                                                        CommandArgs args) {
    json body{{"code", args.text("code")}, {"temp_token", args.text("tempToken")}};
    co_return co_await sign_in(std::move(app), "/api/v1/auth/totp/verify", std::move(body),
                               std::nullopt);
}

}  // namespace

void register_email_sign_in_commands(CommandHandlers& handlers) {
    handlers.add_async("server_email_login", server_email_login);
    handlers.add_async("server_email_register", server_email_register);
    handlers.add_async("server_totp_verify", server_totp_verify);
}

}  // namespace lumora
