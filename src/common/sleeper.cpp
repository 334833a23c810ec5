/*
 * Real time for the Sleeper interface: the clock call goes to the free unix_now, the blocking wait
 * to a condition variable and the coroutine wait to an asio steady timer.
 */
#include "common/sleeper.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <condition_variable>
#include <mutex>

#include "common/clock.hpp"

namespace lumora {

std::int64_t SystemSleeper::unix_now() {
    return lumora::unix_now();
}

bool SystemSleeper::sleep_for(Duration duration, std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    // Nothing else wakes it: the wait ends with the time or the stop request.
    woken.wait_for(lock, stop, duration, [] { return false; });
    // Asks the token instead of using the wait's result, so a stop that arrives just as the time
    // runs out still gives false.
    return !stop.stop_requested();
}

boost::asio::awaitable<void> SystemSleeper::async_sleep(Duration duration) {
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, duration);
    co_await timer.async_wait(boost::asio::use_awaitable);
}

}  // namespace lumora
