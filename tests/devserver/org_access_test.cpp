/*
 * Checks over HTTP who may do what inside an organisation, against a development server owned by
 * the fixture. The constructor logs in five users, creates the organisation as the owner and lets
 * three of them join through invitations. The tests then send requests through call(), which picks
 * the session token by the user's name, and compare the answers with what the role allows. Every
 * test gets a new fixture and so a new server, which keeps ids, memberships and clock changes
 * within one test.
 */
#include <gtest/gtest.h>

#include <map>

#include "support/http_client.hpp"
#include "support/test_account.hpp"

namespace lumora::testing {
namespace {

using devserver::DevServer;
using nlohmann::json;

// An organisation of an owner with an admin, a member and a guest, and an outsider.
class OrgAccess : public ::testing::Test {
  protected:
    // The order matters: call() needs the user's token, org_path() needs org and channel_path()
    // needs channel, so the logins come first and the ids follow.
    OrgAccess() {
        for (const char* who : {"owner", "admin", "member", "guest", "outsider"})
            tokens[who] = log_in(server, identities[who]);
        org = call("owner", "POST", "/api/v1/orgs",
                   {{"name", "Acme"}, {"slug", nullptr}, {"description", ""}, {"avatar_url", ""}})
                  .json()
                  .at("data")
                  .at("id")
                  .get<std::string>();
        // Nothing here creates a team or a channel: a new organisation is expected to come with
        // one of each. If it does not, at(0) throws and the test fails in its setup.
        const json teams = call("owner", "GET", org_path("/teams")).json().at("data");
        team = teams.at(0).at("id").get<std::string>();
        channel = teams.at(0).at("channels").at(0).at("id").get<std::string>();
        // Each string is both the role asked for in the invitation and the name of the user who
        // accepts it. The outsider is left out, and so has a session but no membership.
        for (const char* role : {"admin", "member", "guest"}) {
            const std::string token =
                call("owner", "POST", org_path("/invites"), {{"role", role}, {"expires_in", 24}})
                    .json()
                    .at("data")
                    .at("token")
                    .get<std::string>();
            // The ASSERT macros cannot be used in a constructor, so a failed join is recorded and
            // the setup goes on.
            EXPECT_EQ(call(role, "POST", "/api/v1/orgs/join", {{"token", token}}).status, 200);
        }
    }

    // A null body sends none.
    HttpResult call(const std::string& who, const std::string& method, const std::string& path,
                    const json& body = nullptr) {
        // Only null means no body: json::object() is not null and is sent as "{}". An unknown name
        // makes tokens.at() throw instead of sending a request without a token.
        return perform(
            HttpCall(method, server.rest_base() + path,
                     body.is_null() ? std::nullopt : std::optional<std::string>(body.dump()),
                     tokens.at(who)));
    }

    std::string org_path(const std::string& rest) const { return "/api/v1/orgs/" + org + rest; }
    std::string channel_path(const std::string& rest) const {
        return org_path("/channels/" + channel + rest);
    }

    DevServer server{test_server_options()};
    std::map<std::string, TestIdentity> identities;
    std::map<std::string, std::string> tokens;
    std::string org;
    std::string team;
    std::string channel;
};

TEST_F(OrgAccess, EachRoleMayDoWhatItsRoleAllows) {
    const json task{{"title", "T"}};
    const json event{{"title", "E"},
                     {"start_at", "2026-12-18T10:00:00.000Z"},
                     {"end_at", "2026-12-18T11:00:00.000Z"}};
    // A role missing from a row is not checked. All rows run against one organisation, so what an
    // allowed call creates is still there for later rows. The 400 for a second owner differs from
    // the 403s: the owner may invite, but not with that role.
    const struct {
        const char* what;
        const char* method;
        std::string path;
        json body;
        std::map<std::string, long> statuses;  // by role
    } rules[] = {
        {"read messages",
         "GET",
         channel_path("/messages"),
         nullptr,
         {{"member", 200}, {"guest", 200}, {"outsider", 403}}},
        {"post a message",
         "POST",
         channel_path("/messages"),
         {{"content", "x"}, {"type", "text"}},
         {{"guest", 200}, {"outsider", 403}}},
        {"invite",
         "POST",
         org_path("/invites"),
         {{"role", "member"}, {"expires_in", 24}},
         {{"admin", 200}, {"member", 403}, {"guest", 403}, {"outsider", 403}}},
        {"invite a second owner",
         "POST",
         org_path("/invites"),
         {{"role", "owner"}, {"expires_in", 24}},
         {{"owner", 400}}},
        {"create a team",
         "POST",
         org_path("/teams"),
         {{"name", "N"}, {"description", ""}, {"is_private", false}},
         {{"member", 200}, {"guest", 403}}},
        {"create a channel",
         "POST",
         org_path("/channels"),
         {{"team_id", team}, {"name", "n"}, {"type", "text"}, {"is_private", false}},
         {{"member", 200}, {"guest", 403}, {"outsider", 403}}},
        {"create a task", "POST", channel_path("/tasks"), task, {{"member", 200}, {"guest", 403}}},
        {"create an event",
         "POST",
         org_path("/calendar"),
         event,
         {{"member", 200}, {"guest", 403}}},
        {"start a meeting",
         "POST",
         channel_path("/meetings"),
         json::object(),
         {{"guest", 403}, {"outsider", 403}}},
        {"list members", "GET", org_path("/members"), nullptr, {{"guest", 200}, {"outsider", 403}}},
    };
    for (const auto& rule : rules) {
        // The map iterates in key order, so "guest" is tried before "member" whatever the order in
        // the row.
        for (const auto& [role, status] : rule.statuses) {
            SCOPED_TRACE(std::string(rule.what) + " as " + role);
            const HttpResult answer = call(role, rule.method, rule.path, rule.body);
            EXPECT_EQ(answer.status, status) << answer.body;
        }
    }
}

TEST_F(OrgAccess, OnlyTheAuthorEditsAndAnAdminMayAlsoDelete) {
    const std::string id =
        call("member", "POST", channel_path("/messages"), {{"content", "x"}, {"type", "text"}})
            .json()
            .at("data")
            .at("id")
            .get<std::string>();
    const std::string path = channel_path("/messages/" + id);
    // Both refusals are tried while the message still exists, since after the deletion below even
    // its author gets 404.
    EXPECT_EQ(call("admin", "PUT", path, {{"content", "y"}}).status, 403);
    EXPECT_EQ(call("guest", "DELETE", path).status, 403);
    EXPECT_EQ(call("member", "PUT", path, {{"content", "y"}}).json().at("data").at("is_edited"),
              true);
    EXPECT_EQ(call("admin", "DELETE", path).status, 200);
    EXPECT_EQ(call("member", "PUT", path, {{"content", "z"}}).status, 404);
}

TEST_F(OrgAccess, OnlyTheStarterEndsAMeetingAndAnExpiredInvitationIsRefused) {
    const std::string meeting = call("member", "POST", channel_path("/meetings"), json::object())
                                    .json()
                                    .at("data")
                                    .at("id")
                                    .get<std::string>();
    EXPECT_EQ(
        call("guest", "POST", org_path("/meetings/" + meeting + "/join"), json::object()).status,
        200);
    // Rank does not help here: the member started the meeting, so the owner is refused although
    // the organisation is theirs.
    EXPECT_EQ(
        call("owner", "POST", org_path("/meetings/" + meeting + "/end"), json::object()).status,
        403);
    EXPECT_EQ(call("outsider", "GET", channel_path("/meetings/active")).status, 403);
    EXPECT_EQ(
        call("member", "POST", org_path("/meetings/" + meeting + "/end"), json::object()).status,
        200);
    // at() throws on a missing key, so the answer must contain "data" and its value must be null.
    EXPECT_EQ(call("guest", "GET", channel_path("/meetings/active")).json().at("data"), nullptr);

    const std::string token =
        call("owner", "POST", org_path("/invites"), {{"role", "member"}, {"expires_in", 1}})
            .json()
            .at("data")
            .at("token")
            .get<std::string>();
    // The clock moves by exactly the lifetime asked for, expires_in 1, so an invitation is already
    // refused when its age equals its lifetime.
    server.advance_clock(std::chrono::hours(1));
    EXPECT_EQ(call("outsider", "POST", "/api/v1/orgs/join", {{"token", token}}).status, 404);
    // A 403 and not a 401: the outsider's session outlived the clock change, and the refused join
    // added no membership.
    EXPECT_EQ(call("outsider", "GET", org_path("/teams")).status, 403);
}

}  // namespace
}  // namespace lumora::testing
