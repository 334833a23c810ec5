#pragma once

#include <glib.h>

#include <chrono>
#include <functional>
#include <memory>

namespace lumora::bench {

// A timeout source on a main context that ticks every `tick`. A loop busy with
// other work dispatches it late; the longest gap between two ticks, less the
// tick, is the longest time the loop could not turn (its longest stall).
// Used only on the thread that runs the context.
class MainLoopWatchdog {
  public:
    MainLoopWatchdog(GMainContext* context, std::chrono::milliseconds tick);
    MainLoopWatchdog(const MainLoopWatchdog&) = delete;
    MainLoopWatchdog& operator=(const MainLoopWatchdog&) = delete;

    // Begins a new span: the longest stall is counted from now.
    void restart();
    // The longest stall since the span began, the span's end counted as a tick
    // (a loop still stuck in its last task stalls until it returns).
    std::chrono::microseconds longest_stall() const;

    // Turns the context until `done` holds, checking it after every dispatch
    // (the ticks wake the loop, so no other source has to).
    void run_until(const std::function<bool()>& done);

    // The reference of a measurement: the longest stall of the loop left alone
    // for `span` (what the machine's scheduler alone costs). Begins a new span.
    std::chrono::microseconds idle_stall(std::chrono::milliseconds span);

  private:
    struct SourceRelease {
        void operator()(GSource* source) const {
            g_source_destroy(source);
            g_source_unref(source);
        }
    };
    using Clock = std::chrono::steady_clock;

    static gboolean on_tick(gpointer self);
    void note_tick();

    GMainContext* context_;
    std::chrono::milliseconds tick_;
    Clock::time_point last_tick_;
    Clock::duration longest_gap_{};
    std::unique_ptr<GSource, SourceRelease> source_;
};

// A stall as the benchmarks' counters give it.
inline double in_ms(std::chrono::microseconds stall) {
    return static_cast<double>(stall.count()) / 1000.0;
}

}  // namespace lumora::bench
