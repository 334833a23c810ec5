// What the program does while it idles with its window hidden, beside the bare
// WebKitGTK page hidden the same way: the processor time and the wake-ups of
// every thread of the program and its WebKit processes over a span, summed, and
// the threads that woke most.
//
// The program runs in a desktop session of its own (its tray host is the
// session's stand-in), is onboarded and connected to the in-process service,
// opens a chat with a contact, and then closes its window into the tray as the
// title bar's close button does. After `settle` seconds the span begins. The
// bare page runs in a desktop session of the same kind and hides its window
// once its page has loaded; with --driven-bare-page, then once more under a
// WebDriver session of its own, as the program runs while measured, which
// shows what the driver's session itself costs. Run inside a private desktop
// session:
//
//     tests/shell/run_in_desktop_session.sh build-release/bench/lumora_idle_activity
//         [span s] [settle s] [--driven-bare-page]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "activity_span.hpp"
#include "bare_page_session.hpp"
#include "bench_runs.hpp"
#include "devserver/dev_server.hpp"
#include "process_tree.hpp"
#include "program_window.hpp"
#include "service_on_build_port.hpp"
#include "support/temp_dir.hpp"
#include "two_people_start.hpp"

namespace lumora::bench {
namespace {

using testing::ProgramWindow;

using ThreadKey = std::tuple<pid_t, std::string, std::string>;

// Per thread (process, process name, thread name): what it used in the span.
// Threads of one name in a process are added up; a thread that began within
// the span counts from nothing, one that ended within it is not seen.
std::map<ThreadKey, ProcessActivity> used_in(const ActivitySpan& span) {
    const auto summed = [](const std::vector<ThreadActivity>& threads) {
        std::map<ThreadKey, ProcessActivity> sums;
        for (const auto& thread : threads) {
            auto& sum = sums[{thread.process, thread.process_name, thread.thread_name}];
            sum.cpu_ns += thread.activity.cpu_ns;
            sum.voluntary_switches += thread.activity.voluntary_switches;
            sum.involuntary_switches += thread.activity.involuntary_switches;
        }
        return sums;
    };
    const auto before = summed(span.before);
    auto used = summed(span.after);
    for (auto& [key, activity] : used) {
        const auto earlier = before.find(key);
        if (earlier == before.end())
            continue;
        const auto less = [](std::uint64_t now, std::uint64_t then) {
            return now > then ? now - then : 0;
        };
        activity.cpu_ns = less(activity.cpu_ns, earlier->second.cpu_ns);
        activity.voluntary_switches =
            less(activity.voluntary_switches, earlier->second.voluntary_switches);
        activity.involuntary_switches =
            less(activity.involuntary_switches, earlier->second.involuntary_switches);
    }
    return used;
}

ActivitySpan measure(pid_t root, int span_seconds) {
    const auto processes = measured_processes(root);
    for (const pid_t pid : processes)
        std::printf("measuring %d (%s)\n", pid, command_name(pid).c_str());
    std::fflush(stdout);
    return activity_spans({processes}, span_seconds).front();
}

void report(const char* who, const ActivitySpan& span) {
    const auto used = used_in(span);
    ProcessActivity total;
    std::map<std::string, ProcessActivity> by_process;
    for (const auto& [key, activity] : used) {
        total.cpu_ns += activity.cpu_ns;
        total.voluntary_switches += activity.voluntary_switches;
        total.involuntary_switches += activity.involuntary_switches;
        auto& process = by_process[std::get<1>(key)];
        process.cpu_ns += activity.cpu_ns;
        process.voluntary_switches += activity.voluntary_switches;
    }
    const double seconds = span.seconds;
    std::printf("%s over %.0f s: %.3f %% of a core, %.1f wake-ups/s (%.1f involuntary/s)\n", who,
                seconds, 100.0 * static_cast<double>(total.cpu_ns) / 1e9 / seconds,
                static_cast<double>(total.voluntary_switches) / seconds,
                static_cast<double>(total.involuntary_switches) / seconds);
    for (const auto& [name, activity] : by_process)
        std::printf("  %-16s %.3f %% of a core, %.1f wake-ups/s\n", name.c_str(),
                    100.0 * static_cast<double>(activity.cpu_ns) / 1e9 / seconds,
                    static_cast<double>(activity.voluntary_switches) / seconds);
    std::vector<std::pair<ThreadKey, ProcessActivity>> threads(used.begin(), used.end());
    std::sort(threads.begin(), threads.end(), [](const auto& a, const auto& b) {
        return a.second.voluntary_switches > b.second.voluntary_switches;
    });
    for (std::size_t index = 0; index < threads.size() && index < 8; ++index) {
        const auto& [key, activity] = threads[index];
        if (activity.voluntary_switches == 0)
            break;
        std::printf("    %-16s %-16s %.2f wake-ups/s, %.3f %% of a core\n",
                    std::get<1>(key).c_str(), std::get<2>(key).c_str(),
                    static_cast<double>(activity.voluntary_switches) / seconds,
                    100.0 * static_cast<double>(activity.cpu_ns) / 1e9 / seconds);
    }
    std::fflush(stdout);
}

// Counts, from now on, what the page is asked to run: timers and frames by
// their delay and the line that asked, native events by name, and commands it
// invokes by name. Read back from window.__idleWork.
constexpr const char* count_page_work = R"(
    const work = (window.__idleWork = {});
    const count = (key) => { work[key] = (work[key] ?? 0) + 1; };
    const caller = () => (new Error().stack ?? '').split('\n')[2]?.trim() ?? '?';
    for (const name of ['setTimeout', 'setInterval']) {
        const original = window[name];
        window[name] = function (callback, delay, ...rest) {
            count(`${name} ${delay ?? 0} ms ${caller()}`);
            return original.call(this, callback, delay, ...rest);
        };
    }
    const frame = window.requestAnimationFrame;
    window.requestAnimationFrame = (callback) => { count(`frame ${caller()}`); return frame(callback); };
    const dispatch = window.__lumoraDispatchEvent;
    if (dispatch) window.__lumoraDispatchEvent = (name, payload) => { count(`event ${name}`); return dispatch(name, payload); };
    const post = window.postMessage.bind(window);
    window.postMessage = (message, ...rest) => {
        if (message?.lumoraBridgeCall) count(`command ${message.lumoraBridgeCall.cmd}`);
        return post(message, ...rest);
    };
    return null;
)";

std::optional<ActivitySpan> program_span(int span_seconds, int settle_seconds) {
    TwoPeopleStart people;
    if (const char* step = people.meet())
        return failed(step);
    ProgramWindow& alice = people.alice();
    open_chat_with(alice, people.bob_key());
    alice.send_text("hello");
    if (!alice.shows_text("hello"))
        return failed("a text");
    alice.invoke("plugin:window|close");
    if (!alice.driver().wait_until("return document.visibilityState === 'hidden'", 10))
        return failed("hiding the window");
    const pid_t program = program_on_display(alice.screen().display);
    if (program <= 0)
        return failed("finding the program's process");
    std::this_thread::sleep_for(std::chrono::seconds(settle_seconds));
    alice.driver().execute(count_page_work);
    auto span = measure(program, span_seconds);
    std::printf("the page's work in the span: %s\n",
                alice.driver().execute("return window.__idleWork").dump().c_str());
    return span;
}

// The bare page, hidden once loaded, in a desktop session of its own.
std::optional<ActivitySpan> bare_page_span(const std::filesystem::path& bare_page, int span_seconds,
                                           int settle_seconds) {
    const BarePageSession session(bare_page, {"--hide-after-load"});
    if (session.pid() <= 0)
        return std::nullopt;
    std::this_thread::sleep_for(std::chrono::seconds(settle_seconds + 5));
    return measure(session.pid(), span_seconds);
}

// The same page driven by a WebDriver session, as the program is while it is
// measured: what the driver's session costs beside what the page does.
std::optional<ActivitySpan> driven_bare_page_span(const std::filesystem::path& bare_page,
                                                  int span_seconds, int settle_seconds) {
    testing::TempDir scratch;
    const auto display_file = scratch.path() / "display";
    const testing::DriverLaunch launch{
        .wrapper = {LUMORA_DESKTOP_SESSION_SCRIPT},
        .environment = {{"LUMORA_DESKTOP_SESSION", std::nullopt},
                        {"LUMORA_SESSION_DISPLAY_FILE", display_file.string()}},
        .target = std::nullopt,
    };
    try {
        const testing::WebDriverSession driver(bare_page.string(),
                                               {"--automation", "--hide-after-load"}, launch);
        std::ifstream screen(display_file);
        std::string display;
        std::getline(screen, display);
        const pid_t page = program_on_display(display, "bare_webkit_pag");
        if (page <= 0)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::seconds(settle_seconds + 5));
        return measure(page, span_seconds);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: the driven bare page: %s\n", error.what());
        return std::nullopt;
    }
}

}  // namespace
}  // namespace lumora::bench

int main(int argc, char** argv) {
    using namespace lumora;
    const int span_seconds = argc > 1 ? std::atoi(argv[1]) : 180;
    const int settle_seconds = argc > 2 ? std::atoi(argv[2]) : 20;
    const bool also_driven = argc > 3 && std::string_view(argv[3]) == "--driven-bare-page";
    const auto bare_page =
        std::filesystem::canonical("/proc/self/exe").parent_path() / "bare_webkit_page";
    devserver::DevServer service(testing::service_on_build_port());

    const auto program = bench::program_span(span_seconds, settle_seconds);
    if (!program)
        return 1;
    bench::report("program, window hidden", *program);
    const auto bare = bench::bare_page_span(bare_page, span_seconds, settle_seconds);
    if (!bare)
        return 1;
    bench::report("bare page, window hidden", *bare);
    if (!also_driven)
        return 0;
    const auto driven = bench::driven_bare_page_span(bare_page, span_seconds, settle_seconds);
    if (!driven)
        return 1;
    bench::report("bare page, window hidden, driven by WebDriver", *driven);
    return 0;
}
