#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <stop_token>

namespace lumora {

// The clock and every timed wait of the program: back-off, retry schedules, the
// outbox tick, the auto-reply window. All of them go through one Sleeper, so
// tests can run the real schedule in virtual time and see each requested wait.
class Sleeper {
  public:
    using Duration = std::chrono::milliseconds;

    virtual ~Sleeper() = default;

    // The current time in whole Unix seconds (UTC).
    virtual std::int64_t unix_now() = 0;
    // Blocks the calling plain thread for the duration, or until `stop` is
    // requested; false when it was. Never called on a runtime thread.
    virtual bool sleep_for(Duration duration, std::stop_token stop) = 0;
    // Suspends the calling coroutine; its thread goes on with other work.
    virtual boost::asio::awaitable<void> async_sleep(Duration duration) = 0;
};

// Wall-clock time and real waits.
class SystemSleeper final : public Sleeper {
  public:
    std::int64_t unix_now() override;
    bool sleep_for(Duration duration, std::stop_token stop) override;
    boost::asio::awaitable<void> async_sleep(Duration duration) override;
};

}  // namespace lumora
