// The nickname a login settles with the service: sent only when it was changed on
// this device since it was last settled, or when the service holds none.
#include "server/profile_nickname.hpp"

#include <gtest/gtest.h>

#include "support/http_client.hpp"
#include "support/run_coroutine.hpp"
#include "support/service_login.hpp"
#include "support/session_fixture.hpp"

namespace lumora {
namespace {

using nlohmann::json;

// One row of the table below. The two optionals prepare the state before the call under test; the
// two members after them are what must be seen on the wire and at the service afterwards.
struct SettleCase {
    const char* name;
    // What this device settled before (none: it never logged in to the account).
    std::optional<std::string> settled;
    // What the service holds, as another device of the account set it.
    std::optional<std::string> on_service;
    // True expects exactly one PATCH carrying "ann"; false expects no PATCH at all.
    bool sent;
    std::string service_after;
};

// Filters by method because the same path may also be asked for with other methods. A PATCH
// without a nickname is kept as "", so it still counts as sent and breaks the comparison.
std::vector<std::string> patched_nicknames(const devserver::DevServer& server) {
    std::vector<std::string> sent;
    for (const auto& entry : testing::requests_to(server, "/api/v1/users/me")) {
        if (entry.method == "PATCH")
            sent.push_back(json::parse(entry.body).value("nickname", ""));
    }
    return sent;
}

TEST(ProfileNickname, ALoginSendsTheNicknameOnlyWhenThisDeviceChangedItOrTheServiceHasNone) {
    // This device is always called "ann", so a row differs only in what was settled and what the
    // service holds. In the third row "old name" was settled, "ann" differs from it, and so "ann"
    // goes out; in the second "ann" was settled and the newer name at the service stays.
    const SettleCase cases[] = {
        {.name = "new account",
         .settled = std::nullopt,
         .on_service = std::nullopt,
         .sent = true,
         .service_after = "ann"},
        {.name = "renamed on another device",
         .settled = "ann",
         .on_service = "Анна Мария",
         .sent = false,
         .service_after = "Анна Мария"},
        {.name = "renamed here while offline",
         .settled = "old name",
         .on_service = "old name",
         .sent = true,
         .service_after = "ann"},
        {.name = "first login here to a named account",
         .settled = std::nullopt,
         .on_service = "Анна Мария",
         .sent = false,
         .service_after = "Анна Мария"},
    };
    for (const SettleCase& test : cases) {
        SCOPED_TRACE(test.name);
        // A new server for each row keeps accounts and journal entries of one row out of the next.
        devserver::DevServer server(testing::dev_server_options());
        testing::SessionUser device(server, {.nickname = "ann"});
        const std::string key = device.public_key();
        const std::string setting = "service_nickname." + key;
        if (test.on_service) {
            // A second client with the same identity plays the other device. It renames over plain
            // HTTP, so the settled nickname stored on this device is not touched by it.
            const auto other = testing::logged_in_client(server, device.identity());
            const testing::HttpResult renamed = testing::perform(
                testing::HttpCall("PATCH", server.rest_base() + "/api/v1/users/me",
                                  json{{"nickname", *test.on_service}}.dump(), *other->token()));
            ASSERT_EQ(renamed.status, 200) << renamed.body;
        }
        if (test.settled)
            device.app().app->app_state().storage.lock()->set_setting(setting, *test.settled);
        const auto client = testing::logged_in_client(server, device.identity());
        // Drops the rename made above. Without this the third row would count "old name" as well
        // as "ann".
        server.clear_journal();

        testing::run_coroutine(settle_profile_nickname(device.app().app, client, key));

        EXPECT_EQ(patched_nicknames(server),
                  test.sent ? std::vector<std::string>{"ann"} : std::vector<std::string>{});
        const testing::HttpResult user =
            testing::get(server.rest_base(), "/api/v1/users/" + key, *client->token());
        ASSERT_EQ(user.status, 200) << user.body;
        // What gets stored is this device's own nickname, even in rows where the service keeps
        // "Анна Мария". The second run then finds "ann" unchanged and leaves the other name alone.
        EXPECT_EQ(user.json().value("nickname", ""), test.service_after);
        // Settled from now on: the next login sends nothing.
        EXPECT_EQ(device.setting(setting), "ann");
        server.clear_journal();
        testing::run_coroutine(settle_profile_nickname(device.app().app, client, key));
        EXPECT_TRUE(patched_nicknames(server).empty());
    }
}

}  // namespace
}  // namespace lumora
