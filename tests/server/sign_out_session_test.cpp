// Signing out ends the identity's server session for good.
#include <gtest/gtest.h>

#include "support/session_fixture.hpp"

namespace lumora {
namespace {

using std::chrono::seconds;
using testing::challenge_path;

class SignOutSessionTest : public ::testing::Test {
  protected:
    // Each login attempt begins with a challenge request, so an unchanged count means that no new
    // login was tried.
    std::size_t challenge_count() const {
        return testing::requests_to(server_, challenge_path).size();
    }

    void sign_out() {
        const auto answer = user_.app().call("sign_out");
        ASSERT_TRUE(answer.resolved) << answer.value;
    }

    // Declared before the user, so it is destroyed after it and the user's client never outlives
    // its service.
    devserver::DevServer server_{testing::dev_server_options()};
    testing::SessionUser user_{server_, {}};
};

TEST_F(SignOutSessionTest, TheLiveChainStopsAndNeverLogsInAgain) {
    ASSERT_TRUE(user_.app().call("server_connect").resolved);
    ASSERT_TRUE(user_.wait_for_event("server-connected"));
    const std::size_t challenges = challenge_count();

    sign_out();
    EXPECT_EQ(user_.event_names(),
              (std::vector<std::string>{"server-connected", "server-disconnected"}));
    // The service drops the connection in its own time, so this is waited for. The client must
    // then be idle before the counts below mean anything: a reconnect still under way could add a
    // wait or a challenge later.
    ASSERT_TRUE(testing::eventually([&] { return server_.connections().empty(); }));
    ASSERT_TRUE(user_.wait_until_client_idle());
    EXPECT_EQ(user_.app().sleeper->pending(), 0u);
    EXPECT_EQ(challenge_count(), challenges);
    // Checked again after the client has gone idle, to catch an event that arrived late.
    EXPECT_EQ(user_.event_names().size(), 2u);

    const auto client = user_.client();
    EXPECT_EQ(client->token(), std::nullopt);
    EXPECT_FALSE(client->identity().has_value());
    EXPECT_FALSE(client->ws_connected());
    EXPECT_EQ(user_.setting("server_token"), "");
    EXPECT_EQ(user_.status()["authenticated"], false);
}

TEST_F(SignOutSessionTest, ALoginTaskInItsBackOffStopsWithoutAnotherAttempt) {
    // One scripted 503 makes the first attempt fail, which puts the task into its back-off.
    server_.script_next("POST", challenge_path,
                        {.status = 503, .body = "down", .content_type = "text/plain"});
    auto task = user_.start_login_task();
    ASSERT_TRUE(user_.wait_for_event("server-connecting"));
    // Signing out earlier could hit the attempt itself instead of the wait after it.
    ASSERT_TRUE(user_.app().sleeper->wait_for_pending(1));
    const std::size_t challenges = challenge_count();

    sign_out();
    // Passes the back-off in virtual time, the point where another attempt would start. The task
    // has to finish here with the challenge count unchanged.
    user_.app().sleeper->advance_to_next();
    ASSERT_EQ(task.wait_for(seconds(10)), std::future_status::ready);
    EXPECT_EQ(challenge_count(), challenges);
    EXPECT_EQ(user_.event_names(), (std::vector<std::string>{"server-connecting"}));
    EXPECT_TRUE(server_.connections().empty());
}

TEST_F(SignOutSessionTest, ALoginRunningAtSignOutStoresNothing) {
    // The delay holds back the answer with the token, leaving time to sign out while the login
    // waits for it.
    server_.script_next(
        "POST", "/api/v1/auth/verify",
        {.body = R"({"token":"tok-late"})", .delay = std::chrono::milliseconds(300)});
    auto task = user_.start_login_task();
    // The request must have reached the service first, otherwise the sign-out could come before
    // the login got this far.
    ASSERT_TRUE(testing::eventually(
        [&] { return !testing::requests_to(server_, "/api/v1/auth/verify").empty(); }));
    sign_out();
    ASSERT_EQ(task.wait_for(seconds(10)), std::future_status::ready);

    // The late token must appear neither in the client nor in the settings, and no event may tell
    // of it.
    EXPECT_EQ(user_.client()->token(), std::nullopt);
    EXPECT_EQ(user_.setting("server_token"), "");
    EXPECT_TRUE(user_.events().empty());
    EXPECT_TRUE(server_.connections().empty());
}

}  // namespace
}  // namespace lumora
