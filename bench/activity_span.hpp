#pragma once
// What a program's processes use over a span of time, for the benchmarks that
// measure it: the threads' activity read at the span's start and at its end.
#include <sys/types.h>

#include <functional>
#include <vector>

#include "process_tree.hpp"

namespace lumora::bench {

struct ActivitySpan {
    double seconds = 0;
    std::vector<ThreadActivity> before, after;
};

// Reads the threads of each set of processes, waits `seconds`, calling
// `at_each_tenth` (when given) at every tenth of them, and reads the threads
// again: a span per set, all of the same time. The span's length runs from the
// end of the first reading to the last tenth.
std::vector<ActivitySpan> activity_spans(const std::vector<std::vector<pid_t>>& process_sets,
                                         int seconds,
                                         const std::function<void()>& at_each_tenth = {});

}  // namespace lumora::bench
