/*
 * Times the gaps between runs of a repeating GLib timeout to show how long a main context was held
 * up. The timeout's callback records each gap, while restart and longest_stall bracket the work
 * that run_until drives.
 */
#include "main_loop_watchdog.hpp"

#include <algorithm>

namespace lumora::bench {

MainLoopWatchdog::MainLoopWatchdog(GMainContext* context, std::chrono::milliseconds tick)
    : context_(context),
      tick_(tick),
      last_tick_(Clock::now()),
      source_(g_timeout_source_new(static_cast<guint>(tick.count()))) {
    // The source holds a bare pointer to this object, so the object must keep its address.
    g_source_set_callback(source_.get(), on_tick, this, nullptr);
    g_source_attach(source_.get(), context_);
}

gboolean MainLoopWatchdog::on_tick(gpointer self) {
    static_cast<MainLoopWatchdog*>(self)->note_tick();
    return G_SOURCE_CONTINUE;
}

void MainLoopWatchdog::note_tick() {
    const auto now = Clock::now();
    longest_gap_ = std::max(longest_gap_, now - last_tick_);
    last_tick_ = now;
}

void MainLoopWatchdog::restart() {
    last_tick_ = Clock::now();
    longest_gap_ = {};
}

std::chrono::microseconds MainLoopWatchdog::longest_stall() const {
    // The gap still open counts too. With a 2 ms tick, a 9 ms gap yields 7 ms, and one shorter
    // than the tick yields zero.
    const auto gap = std::max(longest_gap_, Clock::now() - last_tick_);
    return std::chrono::duration_cast<std::chrono::microseconds>(
        std::max(Clock::duration{}, gap - tick_));
}

void MainLoopWatchdog::run_until(const std::function<bool()>& done) {
    while (!done())
        g_main_context_iteration(context_, TRUE);
}

std::chrono::microseconds MainLoopWatchdog::idle_stall(std::chrono::milliseconds span) {
    restart();
    const auto end = Clock::now() + span;
    run_until([end] { return Clock::now() >= end; });
    return longest_stall();
}

}  // namespace lumora::bench
