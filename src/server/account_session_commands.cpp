#include "server/account_session_commands.hpp"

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

struct ProfileField {
    std::string_view argument;
    std::string_view member;
};

constexpr ProfileField profile_fields[] = {
    {"nickname", "nickname"},
    {"avatarUrl", "avatar_url"},
    {"statusText", "status_text"},
    {"customId", "custom_id"},
};

boost::asio::awaitable<ordered_json> server_list_sessions(std::shared_ptr<App> app, CommandArgs) {
    auto client = require_server_client(*app, not_connected);
    RestCall call{"GET", client->url("/api/v1/me/sessions"), std::nullopt};
    co_return co_await lenient_call(*client, std::move(call));
}

boost::asio::awaitable<ordered_json> server_revoke_session(std::shared_ptr<App> app,
                                                           CommandArgs args) {
    const std::string session = args.text("sessionToken");
    auto client = require_server_client(*app, not_connected);
    RestCall call{"DELETE", client->url("/api/v1/me/sessions/{}", {session}), std::nullopt};
    co_return co_await status_checked_call(*client, std::move(call));
}

boost::asio::awaitable<ordered_json> server_revoke_all_sessions(std::shared_ptr<App> app,
                                                                CommandArgs) {
    auto client = require_server_client(*app, not_connected);
    RestCall call{"DELETE", client->url("/api/v1/me/sessions"), std::nullopt};
    co_return co_await status_checked_call(*client, std::move(call));
}

// Only the fields given go out: an absent or null argument leaves its field as it is.
boost::asio::awaitable<ordered_json> server_update_profile(std::shared_ptr<App> app,
                                                           CommandArgs args) {
    json body = json::object();
    for (const auto& field : profile_fields) {
        if (auto value = args.optional_text(field.argument))
            body[std::string(field.member)] = std::move(*value);
    }
    auto client = require_server_client(*app, "Not connected to server");
    RestCall call{"PATCH", client->url("/api/v1/users/me"), std::move(body)};
    require_success(co_await strict_send(*client, std::move(call), "Update profile failed"),
                    "Update profile error");
    co_return nullptr;
}

}  // namespace

void register_account_session_commands(CommandHandlers& handlers) {
    handlers.add_async("server_list_sessions", server_list_sessions);
    handlers.add_async("server_revoke_session", server_revoke_session);
    handlers.add_async("server_revoke_all_sessions", server_revoke_all_sessions);
    handlers.add_async("server_update_profile", server_update_profile);
}

}  // namespace lumora
