#pragma once

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace lumora::bench {

// A benchmark program's numbers on its command line, in the order of `fields`:
// each one given replaces the field's default.
inline void read_numbers(int argc, char** argv, std::initializer_list<int*> fields) {
    int index = 1;
    for (int* field : fields) {
        if (index >= argc)
            return;
        *field = std::atoi(argv[index++]);
    }
}

// The middle of the runs' values; of an even count, the mean of the two middle ones.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace lumora::bench
