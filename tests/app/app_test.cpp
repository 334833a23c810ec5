#include "app/app.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/test_app.hpp"

namespace lumora {
namespace {

TEST(App, AskingForTheStateBeforeSetupEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::TestApp t;
    EXPECT_FALSE(t.app->has_app_state());
    EXPECT_DEATH(t.app->app_state(), "AppState asked for before setup registered it");
}

TEST(App, TheStateIsRegisteredOnce) {
    testing::TestApp t;
    t.register_state();
    EXPECT_TRUE(t.app->has_app_state());
    DatabaseKey key{};
    auto second = std::make_unique<AppState>(std::nullopt, std::nullopt,
                                             Storage::open(t.file("other.db"), key));
    EXPECT_THROW(t.app->manage_app_state(std::move(second)), std::logic_error);
}

TEST(App, TasksStillWaitingAtTheEndReleaseTheApp) {
    std::weak_ptr<App> observed;
    {
        testing::TestApp t;
        observed = t.app;
        t.app->runtime().spawn("waiting",
                               [](std::shared_ptr<App> app) -> boost::asio::awaitable<void> {
                                   co_await app->sleeper().async_sleep(std::chrono::hours(1));
                               }(t.app));
        ASSERT_TRUE(t.sleeper->wait_for_pending(1));
    }
    EXPECT_TRUE(observed.expired());
}

TEST(App, BackgroundWorkIsStoppedAndJoinedBeforeTheStateGoes) {
    std::atomic<bool> started = false;
    std::atomic<bool> used_state_after_stop = false;
    {
        testing::TestApp t;
        AppState& state = t.register_state();
        t.app->run_in_background([&](std::stop_token stop) {
            started = true;
            while (!stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Still there: the state goes only once this has returned.
            used_state_after_stop = !state.storage.lock()->get_setting("absent").has_value();
        });
        while (!started)
            std::this_thread::yield();
    }
    EXPECT_TRUE(used_state_after_stop);
}

}  // namespace
}  // namespace lumora
