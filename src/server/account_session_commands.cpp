/*
 * Provides the commands for the account's sessions and its public profile. Listing and ending
 * sessions are plain table rows, while the profile update has its own handler because a successful
 * call must also record the nickname locally.
 */
#include "server/account_session_commands.hpp"

#include "app/app.hpp"
#include "app/command_handlers.hpp"
#include "server/profile_nickname.hpp"
#include "server/rest_command.hpp"
#include "server/server_client.hpp"

namespace lumora {
namespace {

constexpr std::string_view not_connected = "Not connected";

// Ending a session must not read as done when the service refused it.
constexpr RestTexts ending_texts{.refusal_form = RefusalForm::error_member};

// Only the fields given go out: an absent or null argument leaves its field as it is.
constexpr RestMember profile_fields[] = {
    {.name = "nickname",
     .key = "nickname",
     .kind = ArgKind::optional_text,
     .when_absent = WhenAbsent::left_out},
    {.name = "avatar_url",
     .key = "avatarUrl",
     .kind = ArgKind::optional_text,
     .when_absent = WhenAbsent::left_out},
    {.name = "status_text",
     .key = "statusText",
     .kind = ArgKind::optional_text,
     .when_absent = WhenAbsent::left_out},
    {.name = "custom_id",
     .key = "customId",
     .kind = ArgKind::optional_text,
     .when_absent = WhenAbsent::left_out},
};

// The two DELETE rows differ in their path: with `{sessionToken}` one session is named, without it
// the request addresses the whole collection. Listing has no ending_texts, so it keeps the default
// handling of a refusal.
constexpr RestCommand account_session_commands[] = {
    {.name = "server_list_sessions",
     .method = "GET",
     .path = "/api/v1/me/sessions",
     .not_connected = not_connected,
     .answer = rest_answer::relay},
    {.name = "server_revoke_session",
     .method = "DELETE",
     .path = "/api/v1/me/sessions/{sessionToken}",
     .not_connected = not_connected,
     .texts = ending_texts,
     .answer = rest_answer::relay_or_null},
    {.name = "server_revoke_all_sessions",
     .method = "DELETE",
     .path = "/api/v1/me/sessions",
     .not_connected = not_connected,
     .texts = ending_texts,
     .answer = rest_answer::relay_or_null},
};

// Kept out of the array above, because a row there would be registered without the step that
// remembers the nickname.
constexpr RestCommand profile_update{.name = "server_update_profile",
                                     .method = "PATCH",
                                     .path = "/api/v1/users/me",
                                     .body = RestBody::members,
                                     .members = profile_fields,
                                     .texts = profile_update_texts};

// A nickname the service took is settled: a later login does not send it again.
boost::asio::awaitable<nlohmann::ordered_json> server_update_profile(std::shared_ptr<App> app,
                                                                     CommandArgs args) {
    const std::optional<std::string> nickname = args.optional_text("nickname");
    // The handler finds the client itself, so it passes the row's not_connected text by hand.
    auto client = require_server_client(*app, profile_update.not_connected);
    // An exception from this call leaves the handler before anything is remembered.
    nlohmann::ordered_json answer = co_await run_rest_command(*client, profile_update, args);
    const std::optional<std::string> account = client->account_pk();
    // An update of only the avatar has no nickname, so nothing is recorded; the same holds when
    // the client has no account key.
    if (nickname && account)
        remember_service_nickname(*app, *account, *nickname);
    co_return answer;
}

}  // namespace

void register_account_session_commands(CommandHandlers& handlers) {
    register_rest_commands(handlers, account_session_commands);
    handlers.add_async("server_update_profile", server_update_profile);
}

}  // namespace lumora
