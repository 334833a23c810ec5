#include "server/two_factor_commands.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "app/app.hpp"
#include "app/command_args.hpp"
#include "app/command_handlers.hpp"
#include "server/rest_call.hpp"
#include "server/server_client.hpp"
#include "server/status_checked_call.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr std::string_view not_connected = "Not connected";

boost::asio::awaitable<ordered_json> server_totp_setup(std::shared_ptr<App> app, CommandArgs) {
    auto client = require_server_client(*app, not_connected);
    RestCall call{"POST", client->url("/api/v1/me/2fa/setup"), std::nullopt};
    co_return co_await lenient_call(*client, std::move(call));
}

boost::asio::awaitable<ordered_json> server_totp_status(std::shared_ptr<App> app, CommandArgs) {
    auto client = require_server_client(*app, not_connected);
    RestCall call{"GET", client->url("/api/v1/me/2fa/status"), std::nullopt};
    co_return co_await lenient_call(*client, std::move(call));
}

// Enabling and disabling prove a code; a refused code must read as a failure.
boost::asio::awaitable<ordered_json> prove_code(std::shared_ptr<App> app, CommandArgs args,
                                                std::string method, std::string_view path) {
    json body{{"code", args.text("code")}};
    auto client = require_server_client(*app, not_connected);
    RestCall call{std::move(method), client->url(path), std::move(body)};
    co_return co_await status_checked_call(*client, std::move(call));
}

}  // namespace

void register_two_factor_commands(CommandHandlers& handlers) {
    handlers.add_async("server_totp_setup", server_totp_setup);
    handlers.add_async("server_totp_status", server_totp_status);
    handlers.add_async("server_totp_enable", [](std::shared_ptr<App> app, CommandArgs args) {
        return prove_code(std::move(app), std::move(args), "POST", "/api/v1/me/2fa/enable");
    });
    handlers.add_async("server_totp_disable", [](std::shared_ptr<App> app, CommandArgs args) {
        return prove_code(std::move(app), std::move(args), "DELETE", "/api/v1/me/2fa");
    });
}

}  // namespace lumora
