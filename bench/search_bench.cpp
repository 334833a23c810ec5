// search_messages over histories of 10 000 to 1 000 000 everyday texts, each
// row holding an envelope of a real one's size: through the full-text index,
// as the command runs, and through the scan every query took before it, on the
// same database in the same run.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "bench_app.hpp"
#include "storage/search_index.hpp"

namespace lumora::bench {
namespace {

// One history per size, built on first use and shared by the benchmarks of
// that size: a million messages take a while to store.
BenchApp& history_of(int count) {
    static std::map<int, std::unique_ptr<BenchApp>> histories;
    auto& app = histories[count];
    if (!app) {
        app = std::make_unique<BenchApp>();
        app->store_conversation(app->peer_chat, count);
    }
    return *app;
}

// The argument pairs are (messages, query): 0 a word in one text of twenty,
// 1 a word in ten texts, 2 a word in none.
const char* const queries[] = {"погода", "зонтик", "снегопад"};

void apply_sizes(benchmark::internal::Benchmark* benchmark) {
    for (int count : {10'000, 100'000, 1'000'000})
        for (int query = 0; query < 3; ++query)
            benchmark->Args({count, query});
    benchmark->Unit(benchmark::kMillisecond);
}

void SearchMessages(benchmark::State& state) {
    BenchApp& app = history_of(static_cast<int>(state.range(0)));
    const nlohmann::json args = {{"query", queries[state.range(1)]}};
    for (auto _ : state)
        benchmark::DoNotOptimize(app.call("search_messages", args));
}
BENCHMARK(SearchMessages)->Apply(apply_sizes);

void SearchMessagesByScan(benchmark::State& state) {
    BenchApp& app = history_of(static_cast<int>(state.range(0)));
    const std::string query = queries[state.range(1)];
    for (auto _ : state) {
        auto storage = app.storage();
        benchmark::DoNotOptimize(search_index::scan(storage->database(), query, 60));
    }
}
BENCHMARK(SearchMessagesByScan)->Apply(apply_sizes);

}  // namespace
}  // namespace lumora::bench
