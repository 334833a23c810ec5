#include "app/app.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace lumora
