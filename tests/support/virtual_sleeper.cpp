/*
 * Keeps a clock that moves only when a test advances it, and holds waits until the clock reaches
 * their end. A blocking wait parks its thread on changed_ with its end in blocking_ends_; a
 * coroutine's wait leaves its completion handler in async_waits_. Both ways of advancing go
 * through advance_locked(), which releases the due waits of both kinds. One mutex guards the clock
 * and the lists, and changed_ wakes the sleepers as well as a test in wait_for_pending().
 */
#include "support/virtual_sleeper.hpp"

#include <algorithm>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <stdexcept>

namespace lumora::testing {

VirtualSleeper::VirtualSleeper(std::int64_t start_unix_seconds)
    : start_unix_seconds_(start_unix_seconds) {}

VirtualSleeper::~VirtualSleeper() = default;

std::int64_t VirtualSleeper::unix_now() {
    std::lock_guard lock(mutex_);
    // Part seconds are dropped: 2.9 s elapsed adds 2.
    return start_unix_seconds_ + std::chrono::duration_cast<std::chrono::seconds>(elapsed_).count();
}

bool VirtualSleeper::sleep_for(Duration duration, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    requested_.push_back(duration);
    const Duration end = elapsed_ + duration;
    blocking_ends_.push_back(end);
    changed_.notify_all();
    // advance() takes the end off the held list as it releases the wait.
    if (changed_.wait(lock, stop, [&] { return elapsed_ >= end; }))
        return true;
    // Stopped early: the wait is held no more.
    blocking_ends_.erase(std::find(blocking_ends_.begin(), blocking_ends_.end(), end));
    changed_.notify_all();
    return false;
}

boost::asio::awaitable<void> VirtualSleeper::async_sleep(Duration duration) {
    auto executor = co_await boost::asio::this_coro::executor;
    // Stores the handler instead of calling it, which leaves the coroutine suspended until
    // advance_locked() posts it.
    co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void()>(
        [this, duration, executor](auto handler) {
            std::lock_guard lock(mutex_);
            requested_.push_back(duration);
            async_waits_.push_back(
                AsyncWait{elapsed_ + duration, executor,
                          boost::asio::any_completion_handler<void()>(std::move(handler))});
            changed_.notify_all();
        },
        boost::asio::use_awaitable);
}

std::vector<Sleeper::Duration> VirtualSleeper::requested() const {
    std::lock_guard lock(mutex_);
    return requested_;
}

std::size_t VirtualSleeper::pending() const {
    std::lock_guard lock(mutex_);
    return blocking_ends_.size() + async_waits_.size();
}

bool VirtualSleeper::wait_for_pending(std::size_t count) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5),
                             [&] { return blocking_ends_.size() + async_waits_.size() >= count; });
}

void VirtualSleeper::advance(Duration duration) {
    std::unique_lock lock(mutex_);
    advance_locked(lock, duration);
}

Sleeper::Duration VirtualSleeper::advance_to_next() {
    std::unique_lock lock(mutex_);
    std::vector<Duration> ends = blocking_ends_;
    for (const auto& wait : async_waits_)
        ends.push_back(wait.end);
    if (ends.empty())
        throw std::logic_error("no wait is held");
    // With 10 s elapsed and ends at 12 s and 30 s the step is 2 s. It is never negative, so the
    // clock cannot run back.
    const Duration step =
        std::max(Duration{0}, *std::min_element(ends.begin(), ends.end()) - elapsed_);
    advance_locked(lock, step);
    return step;
}

void VirtualSleeper::drop_held_waits() {
    // Outlives the locked block, so the handlers are destroyed with the mutex free and an
    // unwinding coroutine may use this sleeper.
    std::list<AsyncWait> held;
    {
        std::lock_guard lock(mutex_);
        held.swap(async_waits_);
        changed_.notify_all();
    }
}

// Expects the lock held and returns with it released.
void VirtualSleeper::advance_locked(std::unique_lock<std::mutex>& lock, Duration duration) {
    elapsed_ += duration;
    std::erase_if(blocking_ends_, [&](Duration end) { return end <= elapsed_; });
    std::list<AsyncWait> due;
    for (auto it = async_waits_.begin(); it != async_waits_.end();) {
        auto next = std::next(it);
        // Splicing moves the node without touching the handler. Due waits keep the order they were
        // asked for, not that of their ends.
        if (it->end <= elapsed_)
            due.splice(due.end(), async_waits_, it);
        it = next;
    }
    changed_.notify_all();
    lock.unlock();
    // Resumed on their own executors, never inside the test's call.
    for (auto& wait : due) {
        boost::asio::post(wait.executor,
                          [handler = std::move(wait.handler)]() mutable { std::move(handler)(); });
    }
}

}  // namespace lumora::testing
