#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <vector>

namespace lumora::bench {

// A benchmark program's options from the numbers on its command line, in the
// order of `fields`: each one given replaces the field's default.
template <class Options>
Options options_from(int argc, char** argv, std::initializer_list<int Options::*> fields) {
    Options options;
    int index = 1;
    for (int Options::*field : fields) {
        if (index >= argc)
            break;
        options.*field = std::atoi(argv[index++]);
    }
    return options;
}

// Says on stderr which step of a run did not come through ("failed: <step>");
// answers the empty run.
inline std::nullopt_t failed(const char* step) {
    std::fprintf(stderr, "failed: %s\n", step);
    return std::nullopt;
}

// The middle of the runs' values; of an even count, the mean of the two middle ones.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The median over the runs of the figure `figure` reads from each.
template <class Run, class Figure>
double median_of(const std::vector<Run>& runs, Figure figure) {
    std::vector<double> values;
    for (const Run& run : runs)
        values.push_back(figure(run));
    return median(values);
}

// `repeats` runs of `make_run` (given the run's number from 1, answering an
// optional run), each printed by `print_run` with its number as it comes. Empty
// when a run fails, after "run N: a step failed".
template <class MakeRun, class PrintRun>
auto repeated_runs(int repeats, MakeRun make_run, PrintRun print_run)
    -> std::optional<std::vector<typename decltype(make_run(1))::value_type>> {
    std::vector<typename decltype(make_run(1))::value_type> runs;
    for (int repeat = 1; repeat <= repeats; ++repeat) {
        const auto run = make_run(repeat);
        if (!run) {
            std::printf("run %d: a step failed\n", repeat);
            return std::nullopt;
        }
        print_run(repeat, *run);
        std::fflush(stdout);
        runs.push_back(*run);
    }
    return runs;
}

}  // namespace lumora::bench
