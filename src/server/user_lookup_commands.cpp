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
#include "server/rest_call.hpp"
#include "server/rest_command.hpp"
#include "server/server_client.hpp"
#include "server/server_user.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

using nlohmann::ordered_json;

constexpr std::string_view not_connected = "Not connected to server";
constexpr std::size_t public_key_size = 32;

// The users found, each written in full; one bad record fails the whole answer.
ordered_json found_users(const HttpResponse& response, const RestTexts& texts) {
    std::vector<ServerUser> users;
    try {
        users = parse_server_users(response.body);
    } catch (const Error& error) {
        fail_with_label(texts.parse, error);
    }
    ordered_json answer = ordered_json::array();
    for (const ServerUser& user : users)
        answer.push_back(server_user_json(user));
    return answer;
}

constexpr RestMember search_query[] = {{.name = "q", .key = "query"}};

constexpr RestCommand user_lookup_commands[] = {
    {.name = "server_search_users",
     .method = "GET",
     .path = "/api/v1/users/search",
     .query = search_query,
     .texts = {.transport = "Search users failed",
               .refusal_form = RefusalForm::status,
               .refusal = "Search users error",
               .parse = "Parse search results"},
     .answer = found_users},
};

constexpr RestTexts get_user_texts{.transport = "Get user failed",
                                   .refusal_form = RefusalForm::status_and_body,
                                   .refusal = "Get user error",
                                   .parse = "Parse user"};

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
    RestCall call{"GET", client->url("/api/v1/users/{user}", {{"user", asked}}), std::nullopt};
    const HttpResponse response = co_await call_service(*client, std::move(call), get_user_texts);
    ServerUser user;
    try {
        user = parse_server_user(response.body);
    } catch (const Error& error) {
        fail_with_label(get_user_texts.parse, error);
    }
    if (is_user_asked_for(asked, user))
        record_verified_mark(*app, user);
    co_return server_user_json(user);
}

}  // namespace

void register_user_lookup_commands(CommandHandlers& handlers) {
    register_rest_commands(handlers, user_lookup_commands);
    handlers.add_async("server_get_user", server_get_user);
}

}  // namespace lumora
