/*
 * Runs the four two-factor commands against the devserver and checks both their answers and the
 * REST requests they cause. One test walks through set-up, enabling and disabling with real
 * time-based codes, in an order that matters because each step relies on the state the last one
 * left. The others go through a shared table of routes to check missing sign-in and the handling
 * of answers, or call the commands with bad arguments. Request checks count from an index taken
 * after the account is prepared, which keeps its own requests out.
 */
#include <gtest/gtest.h>

#include "support/account_fixture.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using testing::AccountCommandTest;
using testing::RouteCommand;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class TwoFactorCommands : public AccountCommandTest {};

// The commands that need a code are given one here, so a refusal in the tests below is not about a
// missing argument.
const std::vector<RouteCommand> two_factor_routes{
    {"server_totp_setup", json::object(), "POST", "/api/v1/me/2fa/setup", false},
    {"server_totp_status", json::object(), "GET", "/api/v1/me/2fa/status", false},
    {"server_totp_enable", {{"code", "123456"}}, "POST", "/api/v1/me/2fa/enable", true},
    {"server_totp_disable", {{"code", "123456"}}, "DELETE", "/api/v1/me/2fa", true},
};

TEST_F(TwoFactorCommands, TheLifeCycleRunsAgainstTheService) {
    const std::string token = register_account("ann@example.org", "ann", "pw-ann");
    // Registering has already caused requests; the comparison at the end starts after them.
    const std::size_t first = rest_requests().size();

    EXPECT_EQ(result("server_totp_status"), (json{{"enabled", false}}));
    const json setup = result("server_totp_setup");
    ASSERT_TRUE(setup.contains("otp_auth") && setup.contains("secret")) << setup.dump();
    EXPECT_TRUE(setup["otp_auth"].get<std::string>().starts_with("otpauth://totp/"));
    // The raw secret lets the test compute codes itself, as an authenticator app would.
    const auto secret = devserver::base32_decode(setup["secret"].get<std::string>());
    ASSERT_TRUE(secret);

    // A refused code leaves the factor off and says so.
    EXPECT_EQ(failure("server_totp_enable", {{"code", "12345"}}), "invalid code");
    EXPECT_EQ(result("server_totp_status"), (json{{"enabled", false}}));
    // Kept in a variable because the same code is tried again below, after it has been used up.
    const std::string code = current_code(*secret);
    EXPECT_EQ(result("server_totp_enable", {{"code", code}}), (json{{"enabled", true}}));
    EXPECT_EQ(result("server_totp_status"), (json{{"enabled", true}}));
    EXPECT_EQ(failure("server_totp_disable", {{"code", "12345"}}), "invalid code");
    EXPECT_EQ(result("server_totp_status"), (json{{"enabled", true}}));
    // A code is taken once: the next use of the factor waits for the next step.
    EXPECT_EQ(failure("server_totp_disable", {{"code", code}}), "invalid code");
    // Moves the service's clock on by one 30-second step, so the code computed next belongs to a
    // new step and has not been used.
    server_.advance_clock(std::chrono::seconds(30));
    const std::string next_code = current_code(*secret);
    EXPECT_EQ(result("server_totp_disable", {{"code", next_code}}), (json{{"enabled", false}}));

    // An empty `body` stands for a request that must carry neither a body nor a Content-Type.
    struct Seen {
        std::string method;
        std::string target;
        std::optional<json> body;
    };
    // Ten commands, ten requests: refused codes are listed as well, since even the five-digit one
    // is sent and it is the service that turns it down.
    const std::vector<Seen> expected{
        {"GET", "/api/v1/me/2fa/status", std::nullopt},
        {"POST", "/api/v1/me/2fa/setup", std::nullopt},
        {"POST", "/api/v1/me/2fa/enable", json{{"code", "12345"}}},
        {"GET", "/api/v1/me/2fa/status", std::nullopt},
        {"POST", "/api/v1/me/2fa/enable", json{{"code", code}}},
        {"GET", "/api/v1/me/2fa/status", std::nullopt},
        {"DELETE", "/api/v1/me/2fa", json{{"code", "12345"}}},
        {"GET", "/api/v1/me/2fa/status", std::nullopt},
        {"DELETE", "/api/v1/me/2fa", json{{"code", code}}},
        {"DELETE", "/api/v1/me/2fa", json{{"code", next_code}}},
    };
    const auto requests = requests_from(first);
    // Must stop the test on a mismatch, because the loop indexes `requests` by the length of
    // `expected`.
    ASSERT_EQ(requests.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].method, expected[i].method);
        EXPECT_EQ(requests[i].target, expected[i].target);
        EXPECT_EQ(requests[i].header("Authorization"), "Bearer " + token);
        if (expected[i].body) {
            // Compared as parsed JSON, so spacing does not matter.
            EXPECT_EQ(json::parse(requests[i].body), *expected[i].body);
            EXPECT_EQ(requests[i].header("Content-Type"), "application/json");
        } else {
            EXPECT_EQ(requests[i].body, "");
            EXPECT_EQ(requests[i].header("Content-Type"), std::nullopt);
        }
    }
}

TEST_F(TwoFactorCommands, NeedAClientAndAToken) {
    // No account is registered yet, so the commands fail for want of a client. The second round
    // has a client but no token and expects the other text.
    for (const auto& route : two_factor_routes)
        EXPECT_EQ(failure(route.command, route.args), "Not connected") << route.command;
    EXPECT_TRUE(rest_requests().empty());

    leave_client_without_token();
    // Taken after the preparation, so requests made by that step are not counted against the
    // commands.
    const std::size_t first = rest_requests().size();
    for (const auto& route : two_factor_routes)
        EXPECT_EQ(failure(route.command, route.args), "Not authenticated") << route.command;
    EXPECT_TRUE(requests_from(first).empty());
}

TEST_F(TwoFactorCommands, ReadTheAnswerAsTheirFormSays) {
    // The routes need a signed-in account; without one they would stop at the refusals tested
    // above.
    register_account("bea@example.org", "bea", "pw-bea");
    for (const auto& route : two_factor_routes)
        expect_answer_handling(route);
}

TEST_F(TwoFactorCommands, ACodeIsRequiredText) {
    register_account("cid@example.org", "cid", "pw-cid");
    const std::size_t first = rest_requests().size();
    // Naming the type std::string turns the literals into strings, which the concatenation below
    // needs.
    for (const std::string command : {"server_totp_enable", "server_totp_disable"}) {
        const std::string refused = "invalid args `code` for command `" + command + "`: ";
        // Only the part up to the colon is compared, so one prefix serves both a missing code and
        // one of the wrong type.
        EXPECT_TRUE(failure(command).starts_with(refused));
        // The number 123456 has the digits of a well-formed code but is not converted to text.
        EXPECT_TRUE(failure(command, {{"code", 123456}}).starts_with(refused));
    }
    // The arguments are checked before anything is sent, even with a signed-in account.
    EXPECT_TRUE(requests_from(first).empty());
}

}  // namespace
}  // namespace lumora
