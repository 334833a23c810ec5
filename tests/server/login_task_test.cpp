// The session task: login with back-off in virtual time, then the chain.
#include <gtest/gtest.h>

#include "common/log.hpp"
#include "support/log_capture.hpp"
#include "support/session_fixture.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::challenge_path;

// The login task sleeps on a virtual clock, so a test moves it through its waits by hand, while
// the dev server answers over a real connection. The server is declared first because the user
// refers to it and must be destroyed before it.
class LoginTaskTest : public ::testing::Test {
  protected:
    // Each scripted answer serves one challenge. After `count` refusals the dev server answers
    // normally again, so this number also fixes how many attempts fail.
    void refuse_challenges(int count) {
        for (int i = 0; i < count; ++i) {
            server_.script_next("POST", challenge_path,
                                {.status = 503, .body = "down", .content_type = "text/plain"});
        }
    }

    // Lets the `n`-th failed attempt's wait pass.
    void pass_wait_after_failure(std::size_t n) {
        // The event shows that the attempt failed, and the pending wait shows that the task is
        // really asleep. Advancing before the sleep is registered would leave nothing to wake, and
        // the task would stay stuck in it.
        ASSERT_TRUE(user_.wait_for_event("server-connecting", n));
        ASSERT_TRUE(user_.app().sleeper->wait_for_pending(1));
        user_.app().sleeper->advance_to_next();
    }

    devserver::DevServer server_{testing::dev_server_options()};
    testing::SessionUser user_{server_, {}};
};

TEST_F(LoginTaskTest, RetriesWithDoublingDelaysUpToAMinuteThenConnects) {
    testing::LogCapture logs({log::lib()});
    refuse_challenges(6);
    auto task = user_.start_login_task();
    for (std::size_t n = 1; n <= 6; ++n)
        pass_wait_after_failure(n);
    ASSERT_TRUE(user_.wait_for_event("server-connected"));
    EXPECT_EQ(task.wait_for(seconds(10)), std::future_status::ready);

    // The delay doubles from 5 to 40; the next doubling would give 80 and is capped at 60. The
    // sixth failure shows that it then stays at 60.
    const std::vector<int> delays{5, 10, 20, 40, 60, 60};
    std::vector<milliseconds> expected_waits;
    std::vector<testing::RecordingShell::Event> expected_events;
    std::vector<std::string> expected_logs;
    // Each failure must leave three traces with the same number: a wait, an event for the page and
    // a log line.
    for (const int delay : delays) {
        expected_waits.push_back(seconds(delay));
        expected_events.push_back({"server-connecting", json{{"retry_in", delay}}});
        expected_logs.push_back("Server auth failed (retry in " + std::to_string(delay) +
                                "s): Challenge error 503 Service Unavailable: down");
    }
    expected_events.push_back({"server-authenticated", nullptr});
    expected_events.push_back({"server-connected", nullptr});
    expected_logs.push_back("Server auth OK");

    EXPECT_EQ(user_.app().sleeper->requested(), expected_waits);
    const auto events = user_.events();
    // The sizes are asserted first, because the loop below indexes both lists together.
    ASSERT_EQ(events.size(), expected_events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].name, expected_events[i].name) << i;
        EXPECT_EQ(events[i].payload, expected_events[i].payload) << i;
    }
    EXPECT_EQ(logs.messages(log::lib()->name()), expected_logs);
    // Exactly one socket may be open, and the stored token has to be the one it was opened with.
    ASSERT_TRUE(testing::eventually([&] { return server_.connections().size() == 1; }));
    EXPECT_EQ(user_.setting("server_token"), server_.connections()[0].token);
}

TEST_F(LoginTaskTest, EndsWithoutAnotherAttemptOnceAnotherLoginConnected) {
    // One refusal is enough to send the task to sleep. The server_connect below then gets a normal
    // answer and logs in during that sleep.
    refuse_challenges(1);
    auto task = user_.start_login_task();
    ASSERT_TRUE(user_.wait_for_event("server-connecting"));
    ASSERT_TRUE(user_.app().call("server_connect").resolved);
    ASSERT_TRUE(user_.wait_for_event("server-connected"));
    // Counted after the other login is through, so an equal count at the end proves that the woken
    // task sent no challenge of its own.
    const std::size_t challenges = testing::requests_to(server_, challenge_path).size();

    ASSERT_TRUE(user_.app().sleeper->wait_for_pending(1));
    user_.app().sleeper->advance_to_next();
    ASSERT_EQ(task.wait_for(seconds(10)), std::future_status::ready);
    EXPECT_EQ(testing::requests_to(server_, challenge_path).size(), challenges);
    // The task adds no event when it finds the session in place; "server-connected" comes from the
    // other login.
    EXPECT_EQ(user_.event_names(),
              (std::vector<std::string>{"server-connecting", "server-connected"}));
}

TEST_F(LoginTaskTest, KeepsTryingWhenAnOverlappingConnectFailsToo) {
    // The task's first challenge is answered late; a connect starts meanwhile
    // and is refused first, so no login stores a session.
    server_.script_next(
        "POST", challenge_path,
        {.status = 503, .body = "down", .content_type = "text/plain", .delay = milliseconds(300)});
    refuse_challenges(1);
    auto task = user_.start_login_task();
    // The task's challenge must have arrived before the connect starts. Otherwise the connect
    // could take the delayed answer and the two failures would come in the other order.
    ASSERT_TRUE(testing::eventually(
        [&] { return testing::requests_to(server_, challenge_path).size() == 1; }));
    EXPECT_FALSE(user_.app().call("server_connect").resolved);

    pass_wait_after_failure(1);
    ASSERT_TRUE(user_.wait_for_event("server-connected"));
    EXPECT_EQ(task.wait_for(seconds(10)), std::future_status::ready);
    // Three challenges: the task's first, the one of the refused connect, and the task's retry.
    // The failed connect must not make the task believe that someone else has logged in.
    EXPECT_EQ(testing::requests_to(server_, challenge_path).size(), 3u);
}

}  // namespace
}  // namespace lumora
