// The program's memory with a chat open while the peer types and sends texts
// into it, beside the bare WebKitGTK page.
//
// Two people onboard and become contacts through the local service, each with
// the program in a desktop session of their own, driven as the real-window tests
// drive it. Both open their chat, and Bob's first text tells his program the
// service's chat (typing reaches Alice only after that). Once Alice's program
// has settled its PSS (summed with its WebKit processes) is the idle figure;
// then Bob types and sends the texts key by key, each key a typing signal, and
// Alice's PSS is sampled every ten texts, at the last and again `after` seconds
// later. The bare page runs in a desktop session of the same kind beside the
// program through the whole run and is summed the same way at the idle sample
// and the last one. Run inside a private desktop session, which keeps the
// service's port to itself:
//
//     tests/shell/run_in_desktop_session.sh build-release/bench/lumora_chat_memory
//         [repeats] [settle s] [texts] [after s]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bare_page_session.hpp"
#include "bench_runs.hpp"
#include "devserver/dev_server.hpp"
#include "process_tree.hpp"
#include "program_window.hpp"
#include "service_on_build_port.hpp"
#include "two_people_start.hpp"

namespace lumora::bench {
namespace {

using testing::ProgramWindow;

struct Options {
    int repeats = 3;
    int settle_seconds = 12;
    int texts = 100;
    int after_seconds = 60;
};

// One run's figures for Alice, in MiB; `web_anonymous` is her web process's
// anonymous memory (its heaps), where the growth shows.
struct ChatRun {
    ProcessMemory bare_idle;
    ProcessMemory bare_after;
    ProcessMemory idle;
    double largest_while_texts = 0;
    ProcessMemory at_last_text;
    ProcessMemory after;
    double web_anonymous_idle = 0;
    double web_anonymous_after = 0;
};

// ASCII, so that typing key by key through the driver loses no character.
std::string text_number(int number) {
    return "Boris: text number " + std::to_string(number);
}

bool shows_bubble_text(ProgramWindow& window, const std::string& text) {
    return window.driver().wait_until(
        "return [...document.querySelectorAll('.chat-bubble .bubble-text')].some("
        "(bubble) => bubble.textContent === " +
            nlohmann::json(text).dump() + ")",
        120);
}

std::optional<ChatRun> chat_run(const Options& options, const std::filesystem::path& bare_page) {
    // The bare page beside the program for the whole run: the libraries both map
    // are shared alike at every sample, where a page measured alone shares them
    // with whatever else the machine runs then.
    const BarePageSession bare(bare_page);
    const auto bare_memory = [&bare] {
        return bare.pid() > 0 ? tree_memory(bare.pid()) : ProcessMemory{};
    };
    TwoPeopleStart people;
    if (const char* step = people.meet())
        return failed(step);
    ProgramWindow& alice = people.alice();
    ProgramWindow& bob = people.bob();
    open_chat_with(alice, people.bob_key());
    open_chat_with(bob, people.alice_key());
    bob.send_text(text_number(0));
    if (!shows_bubble_text(alice, text_number(0)))
        return failed("the first text");
    const pid_t program = program_on_display(alice.screen().display);
    if (program <= 0)
        return failed("finding the program's process");

    ChatRun run;
    if (bare_memory().pss <= 0)
        return failed("starting the bare page");
    std::this_thread::sleep_for(std::chrono::seconds(options.settle_seconds));
    run.idle = tree_memory(program);
    run.bare_idle = bare_memory();
    run.web_anonymous_idle = web_process_anonymous(program);
    for (int text = 1; text <= options.texts; ++text) {
        bob.send_text(text_number(text));
        if (text % 10 == 0)
            run.largest_while_texts = std::max(run.largest_while_texts, tree_memory(program).pss);
    }
    if (!shows_bubble_text(alice, text_number(options.texts)))
        return failed("the last text");
    run.at_last_text = tree_memory(program);
    run.largest_while_texts = std::max(run.largest_while_texts, run.at_last_text.pss);
    std::this_thread::sleep_for(std::chrono::seconds(options.after_seconds));
    run.after = tree_memory(program);
    run.bare_after = bare_memory();
    run.web_anonymous_after = web_process_anonymous(program);
    return run;
}

}  // namespace
}  // namespace lumora::bench

int main(int argc, char** argv) {
    using namespace lumora;
    using bench::Options;
    const auto options = bench::options_from<Options>(
        argc, argv,
        {&Options::repeats, &Options::settle_seconds, &Options::texts, &Options::after_seconds});
    const auto bare_page =
        std::filesystem::canonical("/proc/self/exe").parent_path() / "bare_webkit_page";
    devserver::DevServer service(testing::service_on_build_port());

    const auto runs = bench::repeated_runs(
        options.repeats, [&](int) { return bench::chat_run(options, bare_page); },
        [&](int repeat, const bench::ChatRun& run) {
            std::printf(
                "run %d: PSS idle %.0f MiB (bare page %.0f), while %d texts at most %.0f, at the "
                "last %.0f, %d s after %.0f (bare page %.0f); resident idle %.0f (bare page "
                "%.0f), after %.0f (bare page %.0f); web process anonymous %.0f -> %.0f MiB\n",
                repeat, run.idle.pss, run.bare_idle.pss, options.texts, run.largest_while_texts,
                run.at_last_text.pss, options.after_seconds, run.after.pss, run.bare_after.pss,
                run.idle.resident, run.bare_idle.resident, run.after.resident,
                run.bare_after.resident, run.web_anonymous_idle, run.web_anonymous_after);
        });
    if (!runs)
        return 1;
    const double idle = bench::median_of(*runs, [](const auto& run) { return run.idle.pss; });
    const double largest =
        bench::median_of(*runs, [](const auto& run) { return run.largest_while_texts; });
    const double after = bench::median_of(*runs, [](const auto& run) { return run.after.pss; });
    const double bare_idle =
        bench::median_of(*runs, [](const auto& run) { return run.bare_idle.pss; });
    const double bare_after =
        bench::median_of(*runs, [](const auto& run) { return run.bare_after.pss; });
    const double resident_after =
        bench::median_of(*runs, [](const auto& run) { return run.after.resident; });
    const double bare_resident_after =
        bench::median_of(*runs, [](const auto& run) { return run.bare_after.resident; });
    std::printf(
        "median: PSS idle %.0f MiB (%.2fx the bare page's %.0f), while texts at most %.0f "
        "(%.2fx), %d s after %.0f (%.2fx the bare page's %.0f, %.2fx idle); resident %d s after "
        "%.0f MiB (%.2fx the bare page's %.0f)\n",
        idle, idle / bare_idle, bare_idle, largest, largest / bare_after, options.after_seconds,
        after, after / bare_after, bare_after, after / idle, options.after_seconds, resident_after,
        resident_after / bare_resident_after, bare_resident_after);
    return 0;
}
