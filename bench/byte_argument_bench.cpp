// A file sent from the page as a JSON array of numbers: read by the bridge's
// parser, which packs it into bytes, against the plain DOM parser. The counter
// `held_bytes` is what the parsed array keeps in memory.
#include <benchmark/benchmark.h>

#include <string>

#include "common/json_byte_arrays.hpp"
#include "common/json_depth.hpp"

namespace lumora::bench {
namespace {

std::string upload_message(std::size_t byte_count) {
    std::string text = R"({"cmd":"server_upload_org_file","args":{"fileName":"a.bin","data":[)";
    text.reserve(text.size() + byte_count * 4 + 8);
    for (std::size_t i = 0; i < byte_count; ++i) {
        if (i > 0)
            text.push_back(',');
        text += std::to_string(i * 7 % 256);
    }
    text += "]}}";
    return text;
}

void ByteArgumentPacked(benchmark::State& state) {
    const std::string text = upload_message(static_cast<std::size_t>(state.range(0)));
    std::size_t held = 0;
    for (auto _ : state) {
        const nlohmann::json parsed = parse_untrusted_json_with_byte_arrays(text, 2);
        held = parsed["args"]["data"].get_binary().capacity();
        benchmark::DoNotOptimize(held);
    }
    state.counters["held_bytes"] = static_cast<double>(held);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ByteArgumentPacked)->Arg(20 << 20)->Unit(benchmark::kMillisecond);

void ByteArgumentAsDom(benchmark::State& state) {
    const std::string text = upload_message(static_cast<std::size_t>(state.range(0)));
    std::size_t held = 0;
    for (auto _ : state) {
        const nlohmann::json parsed = parse_untrusted_json(text);
        const auto& array = parsed["args"]["data"].get_ref<const nlohmann::json::array_t&>();
        held = array.capacity() * sizeof(nlohmann::json);
        benchmark::DoNotOptimize(held);
    }
    state.counters["held_bytes"] = static_cast<double>(held);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
// The DOM is measured on a tenth of the file: at 20 MiB it would hold 320 MiB.
BENCHMARK(ByteArgumentAsDom)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumora::bench
