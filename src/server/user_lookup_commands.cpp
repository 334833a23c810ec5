#include "server/user_lookup_commands.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/app.hpp"
#include "app/command_args.hpp"
#include "app/command_handlers.hpp"
#include "common/base58.hpp"
#include "common/base58_text.hpp"
#include "common/error.hpp"
#include "net/rest_conventions.hpp"
#include "server/rest_call.hpp"
#include "server/server_client.hpp"
#include "server/server_user.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

using nlohmann::ordered_json;

constexpr std::string_view not_connected = "Not connected to server";
constexpr std::size_t public_key_size = 32;

boost::asio::awaitable<ordered_json> server_search_users(std::shared_ptr<App> app,
                                                         CommandArgs args) {
    const std::string query = args.text("query");
    auto client = require_server_client(*app, not_connected);
    RestCall call{"GET", client->url("/api/v1/users/search") + "?q=" + encode_form_value(query),
                  std::nullopt};
    const HttpResponse response =
        co_await strict_send(*client, std::move(call), std::string_view("Search users failed"));
    require_success_status(response, "Search users error");
    std::vector<ServerUser> users;
    try {
        users = parse_server_users(response.body);
    } catch (const Error& error) {
        throw Error(std::string("Parse search results: ") + error.what());
    }
    ordered_json answer = ordered_json::array();
    for (const ServerUser& user : users)
        answer.push_back(server_user_json(user));
    co_return answer;
}

// Whether the fetched user is the one asked for: a key must come back as itself;
// a custom id names whoever holds it.
bool is_user_asked_for(const std::string& asked, const ServerUser& user) {
    // A longer text holds no key, and decoding it would take long.
    if (asked.size() > longest_key_text)
        return true;
    const auto key = base58_decode(asked);
    const bool asked_by_key = key && key->size() == public_key_size;
    return !asked_by_key || user.public_key == asked;
}

// Copies the service's verified mark onto the contact with that key, if any. The
// look-up has succeeded already: a storage failure does not undo it.
void record_verified_mark(App& app, const ServerUser& user) {
    try {
        app.app_state().storage.lock()->set_contact_verified(user.public_key, user.is_verified);
    } catch (const std::exception&) {
    }
}

boost::asio::awaitable<ordered_json> server_get_user(std::shared_ptr<App> app, CommandArgs args) {
    const std::string asked = args.text("pkOrCustomId");
    auto client = require_server_client(*app, not_connected);
    RestCall call{"GET", client->url("/api/v1/users/{}", {asked}), std::nullopt};
    const HttpResponse response =
        co_await strict_send(*client, std::move(call), std::string_view("Get user failed"));
    require_success(response, "Get user error");
    ServerUser user;
    try {
        user = parse_server_user(response.body);
    } catch (const Error& error) {
        throw Error(std::string("Parse user: ") + error.what());
    }
    if (is_user_asked_for(asked, user))
        record_verified_mark(*app, user);
    co_return server_user_json(user);
}

}  // namespace

void register_user_lookup_commands(CommandHandlers& handlers) {
    handlers.add_async("server_search_users", server_search_users);
    handlers.add_async("server_get_user", server_get_user);
}

}  // namespace lumora
