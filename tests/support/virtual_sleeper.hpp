#pragma once

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <vector>

#include "common/sleeper.hpp"

namespace lumora::testing {

// A Sleeper in virtual time. Waits do not pass by themselves: each one is
// recorded and held until the test moves the clock past its end (or, for a
// blocking wait, its stop is requested), so a test runs a real schedule step by
// step and checks every requested duration.
class VirtualSleeper final : public Sleeper {
  public:
    explicit VirtualSleeper(std::int64_t start_unix_seconds = 1'700'000'000);
    ~VirtualSleeper() override;

    std::int64_t unix_now() override;
    bool sleep_for(Duration duration, std::stop_token stop) override;
    boost::asio::awaitable<void> async_sleep(Duration duration) override;

    // Every duration asked for so far, in order.
    std::vector<Duration> requested() const;
    std::size_t pending() const;
    // Waits (a few real seconds at most) until at least `count` waits are held;
    // false when they never come.
    bool wait_for_pending(std::size_t count) const;
    // Moves the clock and releases every wait that has come to its end.
    void advance(Duration duration);
    // Moves the clock to the end of the earliest held wait and releases it;
    // returns how far the clock moved.
    Duration advance_to_next();
    // Destroys the coroutines still waiting, without resuming them: at the end
    // of a test they may hold the App that holds this sleeper. Called while
    // their runtime still runs, since they unwind through their executor.
    void drop_held_waits();

  private:
    struct AsyncWait {
        Duration end;
        boost::asio::any_io_executor executor;
        boost::asio::any_completion_handler<void()> handler;
    };

    void advance_locked(std::unique_lock<std::mutex>& lock, Duration duration);

    const std::int64_t start_unix_seconds_;
    mutable std::mutex mutex_;
    mutable std::condition_variable_any changed_;
    Duration elapsed_{0};
    std::vector<Duration> requested_;
    std::vector<Duration> blocking_ends_;
    // A list: its elements never move, and a completion handler must not be copied.
    std::list<AsyncWait> async_waits_;
};

}  // namespace lumora::testing
