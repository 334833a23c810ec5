/*
 * Measures several sets of processes over one shared span: a first reading of every set's threads,
 * ten equal waits, then a second reading.
 */
#include "activity_span.hpp"

#include <chrono>
#include <thread>

namespace lumora::bench {

std::vector<ActivitySpan> activity_spans(const std::vector<std::vector<pid_t>>& process_sets,
                                         int seconds, const std::function<void()>& at_each_tenth) {
    std::vector<ActivitySpan> spans(process_sets.size());
    for (std::size_t index = 0; index < process_sets.size(); ++index)
        spans[index].before = thread_activity(process_sets[index]);
    const auto start = std::chrono::steady_clock::now();
    for (int tenth = 1; tenth <= 10; ++tenth) {
        // Each wake-up is set from start, not from the previous one, so a slow at_each_tenth does
        // not push later tenths back: 60 seconds give 6000, 12000 and so on to 60000 ms.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(seconds * 100 * tenth));
        if (at_each_tenth)
            at_each_tenth();
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (std::size_t index = 0; index < process_sets.size(); ++index) {
        spans[index].seconds = elapsed;
        spans[index].after = thread_activity(process_sets[index]);
    }
    return spans;
}

}  // namespace lumora::bench
