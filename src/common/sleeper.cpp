#include "common/sleeper.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <thread>

#include "common/clock.hpp"

namespace lumora {

std::int64_t SystemSleeper::unix_now() {
    return lumora::unix_now();
}

void SystemSleeper::sleep_for(Duration duration) {
    std::this_thread::sleep_for(duration);
}

boost::asio::awaitable<void> SystemSleeper::async_sleep(Duration duration) {
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, duration);
    co_await timer.async_wait(boost::asio::use_awaitable);
}

}  // namespace lumora
