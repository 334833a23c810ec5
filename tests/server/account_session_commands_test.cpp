/*
 * Runs the session and profile commands as the page would and compares two things: the JSON or
 * error text that comes back, and the REST requests the test service recorded. Where setup sends
 * requests of its own, a test takes rest_requests().size() as a mark afterwards, so that
 * requests_from(mark) holds only what the commands under test sent. session_routes feeds the tests
 * that treat the three session commands alike, while the profile update has its own tests because
 * it carries a body and its own error texts. A scripted answer has to be queued before the command
 * that is to receive it.
 */
#include <gtest/gtest.h>

#include "server/server_client.hpp"
#include "support/account_fixture.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using testing::AccountCommandTest;
using testing::RouteCommand;

class AccountSessionCommands : public AccountCommandTest {};

// The arguments and the path of a row belong together: the token s-1 has to come back as the last
// segment of the target.
const std::vector<RouteCommand> session_routes{
    {"server_list_sessions", json::object(), "GET", "/api/v1/me/sessions", false},
    {"server_revoke_session", {{"sessionToken", "s-1"}}, "DELETE", "/api/v1/me/sessions/s-1", true},
    {"server_revoke_all_sessions", json::object(), "DELETE", "/api/v1/me/sessions", true},
};

// The ids of the listed sessions that are not the current one.
std::vector<std::string> other_sessions(const json& list) {
    std::vector<std::string> ids;
    for (const json& session : list) {
        // at() throws when a session lacks the member, so a malformed entry fails the test instead
        // of being left out of the count.
        if (!session.at("current").get<bool>())
            ids.push_back(session.at("token").get<std::string>());
    }
    return ids;
}

TEST_F(AccountSessionCommands, ListAndEndSessionsAtTheService) {
    // Registering and the two logins below leave three sessions at the service. Only the last
    // login's is current, which leaves two others to end.
    register_account("dan@example.org", "dan", "pw-dan");
    result("server_email_login", {{"emailOrUsername", "dan"}, {"password", "pw-dan"}});
    const json login =
        result("server_email_login", {{"emailOrUsername", "dan"}, {"password", "pw-dan"}});
    // The second login's token replaces the earlier ones, so the loop at the end expects it on
    // each request.
    const std::string token = login.at("token");
    const std::size_t first = rest_requests().size();

    const json three = result("server_list_sessions");
    ASSERT_EQ(three.size(), 3u) << three.dump();
    const auto others = other_sessions(three);
    // Asserted, not just expected: others[0] and others[1] are indexed below.
    ASSERT_EQ(others.size(), 2u);

    EXPECT_EQ(result("server_revoke_session", {{"sessionToken", others[0]}}), (json{{"ok", true}}));
    EXPECT_EQ(other_sessions(result("server_list_sessions")), std::vector<std::string>{others[1]});
    // The id is already gone, yet the command asks the service again instead of answering by
    // itself. That is why the expected list holds the same DELETE twice.
    EXPECT_EQ(failure("server_revoke_session", {{"sessionToken", others[0]}}), "session not found");
    // Of three sessions one was revoked above and the current one is kept, so the service counts
    // one.
    EXPECT_EQ(result("server_revoke_all_sessions"), (json{{"ok", true}, {"revoked", 1}}));
    const json one = result("server_list_sessions");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(one[0].at("current").get<bool>());

    const std::vector<std::pair<std::string, std::string>> expected{
        {"GET", "/api/v1/me/sessions"},    {"DELETE", "/api/v1/me/sessions/" + others[0]},
        {"GET", "/api/v1/me/sessions"},    {"DELETE", "/api/v1/me/sessions/" + others[0]},
        {"DELETE", "/api/v1/me/sessions"}, {"GET", "/api/v1/me/sessions"},
    };
    const auto requests = requests_from(first);
    ASSERT_EQ(requests.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::make_pair(requests[i].method, requests[i].target), expected[i]);
        EXPECT_EQ(requests[i].header("Authorization"), "Bearer " + token);
        EXPECT_EQ(requests[i].body, "");
        // nullopt means the header is absent, not empty: a request without a body must not name a
        // content type.
        EXPECT_EQ(requests[i].header("Content-Type"), std::nullopt);
    }
}

TEST_F(AccountSessionCommands, ASessionTokenStaysOneSegment) {
    register_account("eve@example.org", "eve", "pw-eve");
    const std::size_t first = rest_requests().size();
    // Unescaped, the slash would add a path segment and the question mark would start a query, so
    // the request would reach another route. Escaped, "/" becomes %2F, "?" %3F and the space %20,
    // and the service simply finds no such session.
    EXPECT_EQ(failure("server_revoke_session", {{"sessionToken", "a/b?c d"}}), "session not found");
    const auto requests = requests_from(first);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/api/v1/me/sessions/a%2Fb%3Fc%20d");
}

TEST_F(AccountSessionCommands, NeedAClientAndAToken) {
    const json profile{{"nickname", "n"}};
    // No account is registered yet, so there is no client at all. The profile update words this
    // case differently from the session commands.
    for (const auto& route : session_routes)
        EXPECT_EQ(failure(route.command, route.args), "Not connected") << route.command;
    EXPECT_EQ(failure("server_update_profile", profile), "Not connected to server");
    EXPECT_TRUE(rest_requests().empty());

    leave_client_without_token();
    // Marked after the helper has run, so that requests made while setting up the client are not
    // counted.
    const std::size_t first = rest_requests().size();
    for (const auto& route : session_routes)
        EXPECT_EQ(failure(route.command, route.args), "Not authenticated") << route.command;
    EXPECT_EQ(failure("server_update_profile", profile), "Not authenticated");
    EXPECT_TRUE(requests_from(first).empty());
}

// A nickname the service took from the settings is settled: a later login does
// not send it again over a rename made elsewhere. A refused one is not.
TEST_F(AccountSessionCommands, AProfileUpdateTheServiceTookSettlesItsNickname) {
    register_account("hal@example.org", "hal", "pw-hal");
    // The setting's name ends in the account's public key, so each account has its own.
    // account_pk() is dereferenced unchecked and needs the registration above.
    const std::string setting = "service_nickname." + *held_client()->account_pk();
    // Reads the storage anew at each call and holds its lock only for that read, so the commands
    // in between can take it.
    const auto settled = [&] { return app_.app->app_state().storage.lock()->get_setting(setting); };
    // An update without a nickname settles nothing.
    EXPECT_EQ(result("server_update_profile", {{"statusText", "away"}}), nullptr);
    EXPECT_EQ(settled(), std::nullopt);
    EXPECT_EQ(result("server_update_profile", {{"nickname", "Хэл"}}), nullptr);
    EXPECT_EQ(settled(), "Хэл");
    // The refused update below must leave the former name settled. Had "Hal" been stored before
    // the answer came, the last check would find it.
    server_.script_next("PATCH", "/api/v1/users/me",
                        {.status = 500, .body = "down", .content_type = "text/plain"});
    EXPECT_EQ(failure("server_update_profile", {{"nickname", "Hal"}}),
              "Update profile error 500 Internal Server Error: down");
    EXPECT_EQ(settled(), "Хэл");
}

TEST_F(AccountSessionCommands, ReadTheAnswerAsTheirFormSays) {
    register_account("fay@example.org", "fay", "pw-fay");
    for (const auto& route : session_routes)
        expect_answer_handling(route);
}

TEST_F(AccountSessionCommands, AProfileUpdateSendsOnlyTheGivenFields) {
    const std::string token = register_account("gus@example.org", "gus", "pw-gus");
    struct Case {
        json args;
        json body;
    };
    // A null counts as not given, so four nulls send the same empty object as no arguments at all,
    // and the PATCH still goes out. An empty string is a value and is sent. The spaces around " hi
    // " are kept.
    const std::vector<Case> cases{
        {{{"statusText", "away"}}, {{"status_text", "away"}}},
        {{{"nickname", ""}}, {{"nickname", ""}}},
        {{{"nickname", nullptr},
          {"avatarUrl", nullptr},
          {"statusText", nullptr},
          {"customId", nullptr}},
         json::object()},
        {json::object(), json::object()},
        {{{"nickname", "Gus"},
          {"avatarUrl", "https://a/g.png"},
          {"statusText", " hi "},
          {"customId", "gus"}},
         {{"nickname", "Gus"},
          {"avatar_url", "https://a/g.png"},
          {"status_text", " hi "},
          {"custom_id", "gus"}}},
    };
    for (const Case& update : cases) {
        SCOPED_TRACE(update.args.dump());
        const std::size_t first = rest_requests().size();
        EXPECT_EQ(result("server_update_profile", update.args), nullptr);
        const auto requests = requests_from(first);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "PATCH");
        EXPECT_EQ(requests[0].target, "/api/v1/users/me");
        EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + token);
        EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
        // Compared as parsed JSON, so the order of the members in the body does not matter.
        EXPECT_EQ(json::parse(requests[0].body), update.body);
    }
    EXPECT_TRUE(
        failure("server_update_profile", {{"nickname", 7}}).starts_with("invalid args `nickname`"));
}

TEST_F(AccountSessionCommands, AProfileUpdateTestsTheStatus) {
    register_account("hal@example.org", "hal", "pw-hal");
    struct Case {
        unsigned status;
        std::string body;
        // nullopt means the command succeeds and answers null.
        std::optional<std::string> failure;
    };
    // Any status outside the 2xx range is a failure: 299 passes and 300 does not. The message
    // joins the number, the reason phrase and the body, in which the invalid byte \xff turns into
    // U+FFFD so that the text stays valid UTF-8. The body of a success is not parsed, so "not
    // json" does no harm.
    const std::vector<Case> cases{
        {403, "denied", "Update profile error 403 Forbidden: denied"},
        {599, "odd \xff", "Update profile error 599 <unknown status code>: odd \uFFFD"},
        {300, "{}", "Update profile error 300 Multiple Choices: {}"},
        {204, "", std::nullopt},
        {299, "not json", std::nullopt},
    };
    for (const Case& answer : cases) {
        SCOPED_TRACE(answer.status);
        devserver::ScriptedAnswer scripted;
        scripted.status = answer.status;
        scripted.body = answer.body;
        scripted.content_type = "text/plain";
        server_.script_next("PATCH", "/api/v1/users/me", scripted);
        if (answer.failure)
            EXPECT_EQ(failure("server_update_profile", {{"nickname", "x"}}), *answer.failure);
        else
            EXPECT_EQ(result("server_update_profile", {{"nickname", "x"}}), nullptr);
    }
    // Here the exchange itself breaks, so the message has no status and starts with "failed"
    // instead of "error". The helper has to run before the command.
    const std::string cut = cut_answer_text("PATCH", "/api/v1/users/me");
    EXPECT_EQ(failure("server_update_profile", {{"nickname", "x"}}),
              "Update profile failed: " + cut);
}

}  // namespace
}  // namespace lumora
