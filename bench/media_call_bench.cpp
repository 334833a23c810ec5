// The cost of a 1:1 video call on the media engine: two peer connections of one
// process, each sending a 640x480, 30 fps test picture (VP8) and a tone (Opus)
// and decoding the other's, over loopback. Reported per side: CPU (in cores, the
// process's CPU time over the call's wall time) and the memory the call added
// (resident set after the call settled, less before it started).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "media/peer_connection.hpp"
#include "support/peer_connection_answers.hpp"

namespace {

using namespace lumora::media;
using Clock = std::chrono::steady_clock;

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double resident_mib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

void MediaCall_640x480_30fps(benchmark::State& state) {
    const auto call_length = std::chrono::seconds(state.range(0));
    for (auto _ : state) {
        const double memory_before = resident_mib();
        std::unique_ptr<PeerConnection> caller, callee;
        PeerConnectionEvents to_callee, to_caller;
        to_callee.ice_candidate = [&](const IceCandidate& c) { callee->add_ice_candidate(c); };
        to_caller.ice_candidate = [&](const IceCandidate& c) { caller->add_ice_candidate(c); };
        caller = std::make_unique<PeerConnection>(
            PeerConnectionConfig{{}, lumora::testing::test_capture()}, to_callee);
        callee = std::make_unique<PeerConnection>(
            PeerConnectionConfig{{}, lumora::testing::test_capture()}, to_caller);
        caller->add_local_tracks(true, true);
        callee->add_local_tracks(true, true);
        lumora::testing::negotiate(*caller, *callee);
        while (callee->received().video_frames == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));

        const double cpu_start = cpu_seconds();
        const auto wall_start = Clock::now();
        const auto frames_start = callee->received().video_frames;
        std::this_thread::sleep_for(call_length);
        const double wall = std::chrono::duration<double>(Clock::now() - wall_start).count();
        const double cpu = cpu_seconds() - cpu_start;
        const auto frames = callee->received().video_frames - frames_start;
        const double memory_during = resident_mib();
        caller->close();
        callee->close();
        state.SetIterationTime(wall);
        state.counters["cpu_cores_per_side"] = cpu / wall / 2;
        state.counters["memory_mib_per_side"] = (memory_during - memory_before) / 2;
        state.counters["received_fps"] = frames / wall;
    }
}
// 3 s keeps the once-per-test-run pass short; 20 s is the measurement.
BENCHMARK(MediaCall_640x480_30fps)
    ->Arg(3)
    ->Arg(20)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
