/*
 * Tests the Runtime, which runs spawned coroutines on its own threads and logs those that fail,
 * and the two sleepers. The VirtualSleeper tests follow one pattern: start a waiter, call
 * wait_for_pending until its wait is registered, then advance the clock by hand. SystemSleeper is
 * tested against real time with a stop request.
 */
#include "common/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <future>
#include <thread>

#include "common/log.hpp"
#include "support/log_capture.hpp"
#include "support/virtual_sleeper.hpp"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using testing::VirtualSleeper;

TEST(Runtime, RunsSpawnedTasksOnItsOwnThreads) {
    Runtime runtime(2);
    std::promise<std::thread::id> ran_on;
    // The promise is a parameter and not a capture: the lambda object dies at the end of this
    // statement, while the coroutine frame keeps its parameters for as long as it runs.
    runtime.spawn("probe", [](std::promise<std::thread::id>& p) -> boost::asio::awaitable<void> {
        p.set_value(std::this_thread::get_id());
        co_return;
    }(ran_on));
    auto future = ran_on.get_future();
    ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
    EXPECT_NE(future.get(), std::this_thread::get_id());
}

TEST(Runtime, LogsATaskThatFailsAndKeepsRunningOthers) {
    testing::LogCapture capture({log::lib()});
    // One thread, and the second task yields once: the queue then runs the
    // failed task's completion before the second task finishes.
    Runtime runtime(1);
    runtime.spawn("failing", []() -> boost::asio::awaitable<void> {
        throw std::runtime_error("boom");
        // Not reached, but it makes the lambda a coroutine. Without it the throw would happen at
        // the call, before spawn has the task.
        co_return;
    }());
    std::promise<void> second;
    runtime.spawn("second", [](std::promise<void>& p) -> boost::asio::awaitable<void> {
        co_await boost::asio::post(co_await boost::asio::this_coro::executor,
                                   boost::asio::use_awaitable);
        p.set_value();
    }(second));
    ASSERT_EQ(second.get_future().wait_for(5s), std::future_status::ready);
    runtime.stop();
    EXPECT_EQ(capture.messages("lumoramsg_lib"),
              std::vector<std::string>{"task failing failed: boom"});
}

TEST(VirtualSleeper, HoldsACoroutineUntilTheClockPassesItsWait) {
    Runtime runtime(2);
    VirtualSleeper sleeper(1000);
    std::atomic<int> steps{0};
    std::promise<void> done;
    runtime.spawn("schedule",
                  [](VirtualSleeper& s, std::atomic<int>& steps,
                     std::promise<void>& done) -> boost::asio::awaitable<void> {
                      co_await s.async_sleep(5s);
                      ++steps;
                      co_await s.async_sleep(10s);
                      ++steps;
                      done.set_value();
                  }(sleeper, steps, done));

    // Without this wait the clock could move before the coroutine has begun its sleep, and the 5
    // seconds would count from a later start.
    ASSERT_TRUE(sleeper.wait_for_pending(1));
    sleeper.advance(4s);
    EXPECT_EQ(steps.load(), 0);
    sleeper.advance(1s);
    // The coroutine raises `steps` before it starts the second sleep, so once that sleep is
    // pending the count of 1 can be read without a race.
    ASSERT_TRUE(sleeper.wait_for_pending(1));
    EXPECT_EQ(steps.load(), 1);
    EXPECT_EQ(sleeper.advance_to_next(), 10s);
    ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
    EXPECT_EQ(sleeper.requested(), (std::vector<Sleeper::Duration>{5s, 10s}));
    // 1000 at the start, plus 5 and 10 seconds.
    EXPECT_EQ(sleeper.unix_now(), 1015);
}

TEST(VirtualSleeper, BlocksAPlainThreadUntilAdvanced) {
    VirtualSleeper sleeper;
    std::atomic<bool> woke{false};
    std::atomic<bool> slept_through{false};
    std::thread worker([&] {
        slept_through = sleeper.sleep_for(2s, {});
        woke = true;
    });
    ASSERT_TRUE(sleeper.wait_for_pending(1));
    // One millisecond short of the 2 seconds, so the thread has to stay blocked.
    sleeper.advance(1999ms);
    EXPECT_FALSE(woke.load());
    sleeper.advance(1ms);
    worker.join();
    EXPECT_TRUE(woke.load());
    EXPECT_TRUE(slept_through.load());
    EXPECT_EQ(sleeper.pending(), 0u);
}

TEST(VirtualSleeper, AStopRequestEndsABlockingWaitAtOnce) {
    VirtualSleeper sleeper;
    // Starts as true, so the false checked below can only come from sleep_for.
    std::atomic<bool> slept_through{true};
    // std::jthread passes its own stop token to the callable, and request_stop below signals that
    // token.
    std::jthread worker([&](std::stop_token stop) { slept_through = sleeper.sleep_for(2s, stop); });
    ASSERT_TRUE(sleeper.wait_for_pending(1));
    worker.request_stop();
    worker.join();
    EXPECT_FALSE(slept_through.load());
    EXPECT_EQ(sleeper.pending(), 0u);
    // The clock was not advanced, so it still shows the default start.
    EXPECT_EQ(sleeper.unix_now(), 1'700'000'000);
}

// A wait of an hour that ends only because a stop was requested: the thread that
// asks for the stop joins at once.
TEST(SystemSleeper, WaitsItsTimeOrUntilAStopRequest) {
    SystemSleeper sleeper;
    // An empty stop token can never be signalled, so the wait runs its full time and returns true.
    EXPECT_TRUE(sleeper.sleep_for(1ms, {}));
    std::promise<void> waiting;
    std::atomic<bool> slept_through{true};
    std::jthread worker([&](std::stop_token stop) {
        // Set before the sleep begins, so the stop may arrive just before the wait or during it;
        // both must end it with false.
        waiting.set_value();
        slept_through = sleeper.sleep_for(1h, stop);
    });
    waiting.get_future().wait();
    worker.request_stop();
    worker.join();
    EXPECT_FALSE(slept_through.load());
}

}  // namespace
}  // namespace lumora
