// A 1:1 video call as the whole program pays for it, on each side: the
// processor time of all its processes (its own, which holds the media engine,
// and its WebKit web and network processes, which fetch, decode and draw the
// pictures), the pictures the page drew per second, and the memory at the start
// and the end of the span.
//
// Two people onboard and become contacts through the in-process service, each
// with the program in a desktop session of its own, driven through its window as
// the real-window tests drive it (started for automation, each engine sends a
// moving 640x480 test picture at 30 fps and a tone). Alice opens the chat; both
// idle through a reference span first. Then Alice calls by video from the chat
// header and Bob accepts; once both pages play the peer's picture, `settle`
// seconds pass and the span begins. Frames are counted in the page by the video
// elements' requestVideoFrameCallback (each call is a picture the element
// presented), whatever road the pictures take to it; the driver asks the page
// nothing within a span. Run inside a private desktop session:
//
//     tests/shell/run_in_desktop_session.sh build-release/bench/lumora_call_cpu
//         [span s] [settle s] [reference span s]
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "activity_span.hpp"
#include "bench_runs.hpp"
#include "devserver/dev_server.hpp"
#include "process_tree.hpp"
#include "program_window.hpp"
#include "service_on_build_port.hpp"
#include "two_people_start.hpp"

namespace lumora::bench {
namespace {

using nlohmann::json;
using testing::ProgramWindow;

struct Options {
    int span_seconds = 60;
    int settle_seconds = 5;
    int reference_seconds = 10;
};

// What one side's processes used over a span, and its memory at both ends.
struct SideSpan {
    double seconds = 0;
    std::map<std::string, double> cores_by_process;  // by process name
    double cores = 0;
    ProcessMemory memory_start, memory_end;
    double web_anonymous_start = 0, web_anonymous_end = 0;
    double largest_pss = 0;
    // Frames each video element presented per second; negative when the page
    // cannot count them.
    double remote_fps = -1, local_fps = -1;
    // The threads that used most, as "process/thread" and cores.
    std::vector<std::pair<std::string, double>> busiest_threads;
};

struct Side {
    Side(const char* name, ProgramWindow* window) : name(name), window(window) {}
    const char* name;
    ProgramWindow* window;
    pid_t program = -1;
};

std::map<std::string, std::uint64_t> cpu_by_process(const std::vector<ThreadActivity>& threads) {
    std::map<std::string, std::uint64_t> sums;
    for (const auto& thread : threads)
        sums[thread.process_name] += thread.activity.cpu_ns;
    return sums;
}

// Threads of one name in a process are added up.
std::map<std::string, std::uint64_t> cpu_by_thread(const std::vector<ThreadActivity>& threads) {
    std::map<std::string, std::uint64_t> sums;
    for (const auto& thread : threads)
        sums[thread.process_name + "/" + thread.thread_name] += thread.activity.cpu_ns;
    return sums;
}

std::vector<std::pair<std::string, double>> busiest(const std::vector<ThreadActivity>& before,
                                                    const std::vector<ThreadActivity>& after,
                                                    double seconds) {
    const auto then = cpu_by_thread(before);
    std::vector<std::pair<std::string, double>> used;
    for (const auto& [name, ns] : cpu_by_thread(after)) {
        const auto earlier = then.find(name);
        const std::uint64_t start = earlier == then.end() ? 0 : earlier->second;
        used.emplace_back(name, static_cast<double>(ns > start ? ns - start : 0) / 1e9 / seconds);
    }
    std::sort(used.begin(), used.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    used.resize(std::min<std::size_t>(used.size(), 10));
    return used;
}

// Counts, from now on, the frames the call's two pictures show: for a video
// element those it presented (requestVideoFrameCallback); for a canvas the
// page draws into, the animation frames after which it held a new picture (a
// canvas drawn twice between two of them shows only the second).
constexpr const char* count_drawn_frames = R"(
    const counts = (window.__callFrames = {remote: 0, local: 0});
    const draws = new WeakMap();
    const draw = CanvasRenderingContext2D.prototype.drawImage;
    CanvasRenderingContext2D.prototype.drawImage = function (...args) {
        draws.set(this.canvas, (draws.get(this.canvas) ?? 0) + 1);
        return draw.apply(this, args);
    };
    for (const [key, selector] of [['remote', '.call-remote-video'], ['local', '.call-local-video']]) {
        const shown = document.querySelector(selector);
        if (shown instanceof HTMLCanvasElement) {
            let seen = 0;
            const step = () => {
                const drawn = draws.get(shown) ?? 0;
                if (drawn !== seen) counts[key] += 1;
                seen = drawn;
                requestAnimationFrame(step);
            };
            requestAnimationFrame(step);
        } else if (shown?.requestVideoFrameCallback) {
            const step = () => { counts[key] += 1; shown.requestVideoFrameCallback(step); };
            shown.requestVideoFrameCallback(step);
        } else {
            counts[key] = -1;
        }
    }
    return null;
)";

// Measures both sides at once over `seconds`, sampling their memory ten times.
std::vector<SideSpan> measure(const std::vector<Side>& sides, int seconds, bool count_frames) {
    std::vector<SideSpan> spans(sides.size());
    if (count_frames) {
        for (const auto& side : sides)
            side.window->driver().execute(count_drawn_frames);
    }
    std::vector<std::vector<pid_t>> processes;
    for (std::size_t index = 0; index < sides.size(); ++index) {
        const pid_t program = sides[index].program;
        processes.push_back(measured_processes(program));
        spans[index].memory_start = tree_memory(program);
        spans[index].largest_pss = spans[index].memory_start.pss;
        spans[index].web_anonymous_start = web_process_anonymous(program);
    }
    const auto activity = activity_spans(processes, seconds, [&] {
        for (std::size_t index = 0; index < sides.size(); ++index)
            spans[index].largest_pss =
                std::max(spans[index].largest_pss, tree_memory(sides[index].program).pss);
    });
    const double elapsed = activity.front().seconds;
    for (std::size_t index = 0; index < sides.size(); ++index) {
        const auto& side = sides[index];
        auto& span = spans[index];
        const auto before = cpu_by_process(activity[index].before);
        const auto& after = activity[index].after;
        span.busiest_threads = busiest(activity[index].before, after, elapsed);
        for (const auto& [name, ns] : cpu_by_process(after)) {
            const auto earlier = before.find(name);
            const std::uint64_t then = earlier == before.end() ? 0 : earlier->second;
            const double cores = static_cast<double>(ns > then ? ns - then : 0) / 1e9 / elapsed;
            span.cores_by_process[name] = cores;
            span.cores += cores;
        }
        span.seconds = elapsed;
        span.memory_end = tree_memory(side.program);
        span.web_anonymous_end = web_process_anonymous(side.program);
    }
    if (count_frames) {
        for (std::size_t index = 0; index < sides.size(); ++index) {
            const json counts = sides[index].window->driver().execute("return window.__callFrames");
            const auto per_second = [&](const char* key) {
                const double frames = counts.value(key, -1.0);
                return frames < 0 ? -1.0 : frames / elapsed;
            };
            spans[index].remote_fps = per_second("remote");
            spans[index].local_fps = per_second("local");
        }
    }
    return spans;
}

void report(const char* what, const std::vector<Side>& sides, const std::vector<SideSpan>& spans) {
    for (std::size_t index = 0; index < sides.size(); ++index) {
        const auto& span = spans[index];
        std::printf("%s, %s, over %.0f s: %.3f cores (", what, sides[index].name, span.seconds,
                    span.cores);
        const char* separator = "";
        for (const auto& [name, cores] : span.cores_by_process) {
            std::printf("%s%s %.3f", separator, name.c_str(), cores);
            separator = ", ";
        }
        std::printf(")");
        if (span.remote_fps >= 0 || span.local_fps >= 0)
            std::printf("; drawn %.1f frames/s of the peer, %.1f of the own camera",
                        span.remote_fps, span.local_fps);
        std::printf(
            "; PSS %.0f -> %.0f MiB (at most %.0f), resident %.0f -> %.0f, web process "
            "anonymous %.0f -> %.0f\n",
            span.memory_start.pss, span.memory_end.pss, span.largest_pss,
            span.memory_start.resident, span.memory_end.resident, span.web_anonymous_start,
            span.web_anonymous_end);
        for (const auto& [thread, cores] : span.busiest_threads)
            std::printf("    %-40s %.3f cores\n", thread.c_str(), cores);
    }
    std::fflush(stdout);
}

std::string phase_is(const std::string& phase) {
    return "return document.querySelector('.call-overlay')?.dataset.phase === '" + phase + "'";
}

// A canvas is 300x150 until its first picture.
constexpr const char* shows_peer_picture =
    "const v = document.querySelector('.call-remote-video');"
    "return v instanceof HTMLCanvasElement ? v.width !== 300 || v.height !== 150 : "
    "v?.videoWidth > 0 && v.currentTime > 0";

int run(const Options& options) {
    const auto failed = [](const char* step) {
        bench::failed(step);
        return 1;
    };
    TwoPeopleStart people;
    if (const char* step = people.meet())
        return failed(step);
    open_chat_with(people.alice(), people.bob_key());
    std::vector<Side> sides = {{"Alice (caller)", &people.alice()},
                               {"Bob (callee)", &people.bob()}};
    for (auto& side : sides) {
        side.program = program_on_display(side.window->screen().display);
        if (side.program <= 0)
            return failed("finding the program's process");
    }

    std::this_thread::sleep_for(std::chrono::seconds(options.settle_seconds));
    report("idle, chat open", sides, measure(sides, options.reference_seconds, false));

    auto& a = people.alice().driver();
    a.click(a.element("button[title='Видеозвонок']"));
    if (!a.wait_until(phase_is("outgoing")))
        return failed("calling");
    auto& b = people.bob().driver();
    b.click(b.element(".call-overlay[data-phase=incoming] button[title='Принять']", 20));
    for (auto& side : sides) {
        if (!side.window->driver().wait_until(phase_is("active"), 30) ||
            !side.window->driver().wait_until(shows_peer_picture, 30))
            return failed("the call's pictures");
    }
    std::this_thread::sleep_for(std::chrono::seconds(options.settle_seconds));
    report("video call", sides, measure(sides, options.span_seconds, true));
    return 0;
}

}  // namespace
}  // namespace lumora::bench

int main(int argc, char** argv) {
    using namespace lumora;
    using bench::Options;
    auto options = bench::options_from<Options>(
        argc, argv,
        {&Options::span_seconds, &Options::settle_seconds, &Options::reference_seconds});
    for (int* seconds :
         {&options.span_seconds, &options.settle_seconds, &options.reference_seconds})
        *seconds = std::max(1, *seconds);
    devserver::DevServer service(testing::service_on_build_port());
    return bench::run(options);
}
