#include "common/wake_signal.hpp"

#include <gtest/gtest.h>

#include <future>
#include <stop_token>

#include "support/virtual_sleeper.hpp"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using testing::VirtualSleeper;

class WakeSignalWait : public ::testing::Test {
  protected:
    // A wait of an hour on the virtual clock, on a thread of its own.
    std::future<bool> wait_an_hour() {
        return std::async(std::launch::async,
                          [this] { return signal_.wait_for(clock_, 1h, stop_.get_token()); });
    }
    bool ended(std::future<bool>& wait) { return wait.wait_for(5s) == std::future_status::ready; }

    VirtualSleeper clock_;
    WakeSignal signal_;
    std::stop_source stop_;
};

TEST_F(WakeSignalWait, ANotifyEndsTheRunningWaitWithoutTheClockMoving) {
    auto wait = wait_an_hour();
    ASSERT_TRUE(clock_.wait_for_pending(1));
    signal_.notify();
    ASSERT_TRUE(ended(wait));
    EXPECT_TRUE(wait.get());
    EXPECT_EQ(clock_.unix_now(), VirtualSleeper().unix_now());
    EXPECT_EQ(clock_.pending(), 0u);
}

TEST_F(WakeSignalWait, ANotifyBetweenWaitsEndsTheNextOneOnlyAndAtOnce) {
    signal_.notify();
    signal_.notify();
    EXPECT_TRUE(signal_.wait_for(clock_, 1h, stop_.get_token()));
    EXPECT_TRUE(clock_.requested().empty());
    // Both notifies were for the wait that ended: the next one sleeps its time.
    auto wait = wait_an_hour();
    ASSERT_TRUE(clock_.wait_for_pending(1));
    clock_.advance(59min);
    EXPECT_EQ(wait.wait_for(100ms), std::future_status::timeout);
    clock_.advance(1min);
    ASSERT_TRUE(ended(wait));
    EXPECT_TRUE(wait.get());
}

TEST_F(WakeSignalWait, AStopEndsTheWaitAndAnswersFalse) {
    auto wait = wait_an_hour();
    ASSERT_TRUE(clock_.wait_for_pending(1));
    stop_.request_stop();
    ASSERT_TRUE(ended(wait));
    EXPECT_FALSE(wait.get());
    // Notified or not, a stopped caller is told so at once.
    signal_.notify();
    EXPECT_FALSE(signal_.wait_for(clock_, 1h, stop_.get_token()));
    EXPECT_FALSE(signal_.wait_for(clock_, 1h, stop_.get_token()));
}

}  // namespace
}  // namespace lumora
