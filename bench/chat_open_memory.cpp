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
#include "support/temp_dir.hpp"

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

double web_process_anonymous(pid_t program) {
    double total = 0;
    for (const pid_t pid : measured_processes(program, {"WebKitWebProces"}))
        total += process_memory(pid).anonymous;
    return total;
}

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
    const auto failed = [](const char* step) {
        std::fprintf(stderr, "failed: %s\n", step);
        return std::nullopt;
    };
    // The bare page beside the program for the whole run: the libraries both map
    // are shared alike at every sample, where a page measured alone shares them
    // with whatever else the machine runs then.
    const BarePageSession bare(bare_page);
    const auto bare_memory = [&bare] {
        return bare.pid() > 0 ? tree_memory(bare.pid()) : ProcessMemory{};
    };
    testing::TempDir scratch_a, scratch_b;
    ProgramWindow alice = ProgramWindow::in_own_session(scratch_a.path());
    ProgramWindow bob = ProgramWindow::in_own_session(scratch_b.path());
    if (!alice.booted() || !bob.booted())
        return failed("boot");
    const std::string alice_key = alice.create_identity("Алиса");
    const std::string bob_key = bob.create_identity("Борис");
    if (!alice.shows_main_page() || !bob.shows_main_page() || !alice.connected_to_service() ||
        !bob.connected_to_service())
        return failed("onboarding");
    if (!add_contact_by_invitation(alice, bob))
        return failed("becoming contacts");
    alice.driver().click(alice.driver().element("[data-contact='" + bob_key + "']", 20));
    bob.driver().click(bob.driver().element("[data-contact='" + alice_key + "']", 20));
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

Options options_from(int argc, char** argv) {
    Options options;
    read_numbers(
        argc, argv,
        {&options.repeats, &options.settle_seconds, &options.texts, &options.after_seconds});
    return options;
}

}  // namespace
}  // namespace lumora::bench

int main(int argc, char** argv) {
    using namespace lumora;
    const auto options = bench::options_from(argc, argv);
    const auto bare_page =
        std::filesystem::canonical("/proc/self/exe").parent_path() / "bare_webkit_page";
    devserver::DevServer service(testing::service_on_build_port());

    std::vector<bench::ChatRun> runs;
    for (int repeat = 1; repeat <= options.repeats; ++repeat) {
        const auto run = bench::chat_run(options, bare_page);
        if (!run) {
            std::printf("run %d: a step failed\n", repeat);
            return 1;
        }
        std::printf(
            "run %d: PSS idle %.0f MiB (bare page %.0f), while %d texts at most %.0f, at the "
            "last %.0f, %d s after %.0f (bare page %.0f); resident idle %.0f (bare page %.0f), "
            "after %.0f (bare page %.0f); web process anonymous %.0f -> %.0f MiB\n",
            repeat, run->idle.pss, run->bare_idle.pss, options.texts, run->largest_while_texts,
            run->at_last_text.pss, options.after_seconds, run->after.pss, run->bare_after.pss,
            run->idle.resident, run->bare_idle.resident, run->after.resident,
            run->bare_after.resident, run->web_anonymous_idle, run->web_anonymous_after);
        std::fflush(stdout);
        runs.push_back(*run);
    }
    const auto median_of = [&runs](auto field) {
        std::vector<double> values;
        for (const auto& run : runs)
            values.push_back(field(run));
        return bench::median(values);
    };
    const double idle = median_of([](const auto& run) { return run.idle.pss; });
    const double largest = median_of([](const auto& run) { return run.largest_while_texts; });
    const double after = median_of([](const auto& run) { return run.after.pss; });
    const double bare_idle = median_of([](const auto& run) { return run.bare_idle.pss; });
    const double bare_after = median_of([](const auto& run) { return run.bare_after.pss; });
    const double resident_after = median_of([](const auto& run) { return run.after.resident; });
    const double bare_resident_after =
        median_of([](const auto& run) { return run.bare_after.resident; });
    std::printf(
        "median: PSS idle %.0f MiB (%.2fx the bare page's %.0f), while texts at most %.0f "
        "(%.2fx), %d s after %.0f (%.2fx the bare page's %.0f, %.2fx idle); resident %d s after "
        "%.0f MiB (%.2fx the bare page's %.0f)\n",
        idle, idle / bare_idle, bare_idle, largest, largest / bare_after, options.after_seconds,
        after, after / bare_after, bare_after, after / idle, options.after_seconds, resident_after,
        resident_after / bare_resident_after, bare_resident_after);
    return 0;
}
