/*
 * Checks the App's lifetime rules: when its state may be asked for and registered, and what
 * happens to waiting tasks and background work when the App goes. The lifetime tests watch the App
 * through a weak pointer or let its work touch the state during the shutdown. Each first waits
 * until the work is really under way, so that the end of the App meets it in the middle.
 */
#include "app/app.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "support/test_app.hpp"

namespace lumora {
namespace {

TEST(App, AskingForTheStateBeforeSetupEndsTheProcess) {
    // The threadsafe style runs the death test in a freshly started process instead of a bare
    // fork, which would be risky in a program with threads.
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
        // The handle is passed as a parameter so that it lives in the coroutine's frame. The
        // suspended task thus owns the App, which can only go if the shutdown destroys that frame.
        t.app->runtime().spawn("waiting",
                               [](std::shared_ptr<App> app) -> boost::asio::awaitable<void> {
                                   co_await app->sleeper().async_sleep(std::chrono::hours(1));
                               }(t.app));
        // Without this wait the scope could end before the task had reached its sleep.
        ASSERT_TRUE(t.sleeper->wait_for_pending(1));
    }
    EXPECT_TRUE(observed.expired());
}

TEST(App, BackgroundWorkIsStoppedAndJoinedBeforeTheStateGoes) {
    std::atomic<bool> started = false;
    // Both flags are declared outside the scope, since the work still writes to them while the App
    // is being taken down.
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

// Work that holds the App for a while may let the last handle go: the App then
// goes on that thread, which cannot join itself. It is asked to stop instead.
TEST(App, TheLastHandleMayGoOnABackgroundThread) {
    AppServices services;
    services.runtime_threads = 1;
    auto app = App::create(std::move(services));
    const std::weak_ptr<App> observed = app;
    // The promises are shared with the work because its thread may still be inside set_value when
    // the test body returns.
    auto locked = std::make_shared<std::promise<void>>();
    auto dropped = std::make_shared<std::promise<void>>();
    auto stop_seen = std::make_shared<std::promise<bool>>();
    app->run_in_background([weak = observed, locked, dropped, stop_seen](std::stop_token stop) {
        std::shared_ptr<App> held = weak.lock();
        locked->set_value();
        dropped->get_future().wait();
        held.reset();  // the last handle: the App goes here
        stop_seen->set_value(stop.stop_requested());
    });
    // The work must hold its own handle before this one is dropped; otherwise its lock would find
    // the App already gone.
    locked->get_future().wait();
    app.reset();
    EXPECT_FALSE(observed.expired());
    dropped->set_value();
    auto seen = stop_seen->get_future();
    // A bounded wait, so that a thread stuck in the App's destruction fails the test instead of
    // hanging it.
    ASSERT_EQ(seen.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(seen.get());
    // No race here: the work answers only after its reset has returned.
    EXPECT_TRUE(observed.expired());
}

}  // namespace
}  // namespace lumora
