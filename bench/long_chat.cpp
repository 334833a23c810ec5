// The program's memory and frames with a long chat open: the newest page of a
// chat of `messages` stored texts against the same chat scrolled back through
// all of them, in one program.
//
// Two people onboard and become contacts through the local service, each with
// the program in a desktop session of their own, driven as the real-window tests
// drive it. Then the history goes straight into Alice's database through the
// storage layer (a child process of this program on her session bus reads the
// database key from her key ring, as her program does): texts two minutes apart,
// a third of them hers, of everyday lengths. Alice opens the chat; once it has
// settled, the PSS of her program and its WebKit processes is the figure of the
// open chat's first page. Then the page scrolls the list up by `step` pixels a
// frame until the first text shows at its top, loading every older page on the
// way, and the figure is taken again after the same settling time; last the list
// is scrolled down to its end the same way. The page's own clock times every
// frame on both ways (requestAnimationFrame's deltas), and where WebKit has them
// its long tasks and long animation frames are observed as well. Run inside a
// private desktop session, which keeps the service's port to itself:
//
//     tests/shell/run_in_desktop_session.sh build-release/bench/lumora_long_chat
//         [repeats] [settle s] [messages] [step px]
#include <sys/wait.h>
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

#include "app/database_key.hpp"
#include "app/secret_service_key_ring.hpp"
#include "bench_runs.hpp"
#include "common/clock.hpp"
#include "devserver/dev_server.hpp"
#include "process_tree.hpp"
#include "program_window.hpp"
#include "service_on_build_port.hpp"
#include "storage/storage.hpp"
#include "two_people_start.hpp"

namespace lumora::bench {
namespace {

using testing::ProgramWindow;

struct Options {
    int repeats = 3;
    int settle_seconds = 12;
    int messages = 10'000;
    int step_px = 400;
};

constexpr std::int64_t seconds_between_texts = 120;

// Everyday texts of one to three lines, the number first so that each is told
// apart; every message has its own.
std::string text_of(int number) {
    static const std::vector<std::string> bodies = {
        "привет, как дела?",
        "Созвонимся вечером, я напишу, когда освобожусь.",
        "Посмотри документ, там поправки к третьему разделу и новая таблица расходов.",
        "ок",
        "Купи, пожалуйста, хлеба и молока по дороге домой.\nИ яблок, если будут.",
        "Встреча переносится на четверг, в то же время. Переговорная та же, на втором этаже.",
        "Спасибо! 🙂",
        "Я уже в пути, буду минут через двадцать.\nЕсли опоздаю, начинайте без меня.\nВсё "
        "нужное у Маши.",
    };
    return "№" + std::to_string(number) + " " + bodies[number % bodies.size()];
}

// What a sealed text keeps as its content: an envelope of the size one of a
// few words takes (the page shows the stored plaintext beside it).
std::string envelope_of(int number) {
    return R"({"v":1,"nonce":")" + std::to_string(number) + R"(","ciphertext":")" +
           std::string(500, 'A') + R"("})";
}

// The seeding child: opens Alice's database with the key her key ring holds and
// stores the history in one transaction.
int seed_history(const std::string& database, const std::string& own_key,
                 const std::string& peer_key, int count) {
    try {
        SecretServiceKeyRing key_ring;
        auto storage = Storage::open(database, load_database_key(key_ring, database));
        const std::int64_t chat = storage.get_or_create_direct_chat(peer_key);
        const std::int64_t first_time = unix_now() - count * seconds_between_texts;
        Transaction transaction(storage.database());
        for (int number = 1; number <= count; ++number) {
            StoredMessage message;
            message.chat_id = chat;
            message.sender_key = number % 3 == 0 ? own_key : peer_key;
            message.content = envelope_of(number);
            message.content_type = "text";
            message.timestamp = first_time + number * seconds_between_texts;
            message.status = "read";
            const std::string text = text_of(number);
            if (number < count)
                storage.insert_message_quietly(message, text);
            else
                storage.insert_message(message, text, text);
        }
        transaction.commit();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "seeding failed: %s\n", error.what());
        return 1;
    }
}

// The program's database, under the data folder its environment names.
std::optional<std::filesystem::path> database_of(pid_t program) {
    const auto environment =
        testing::process_environment(std::filesystem::path("/proc") / std::to_string(program));
    constexpr std::string_view name = "XDG_DATA_HOME=";
    for (const std::string& variable : environment) {
        if (!variable.starts_with(name))
            continue;
        std::error_code error;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(variable.substr(name.size()), error))
            if (entry.path().filename() == "lumoramsg.db")
                return entry.path();
    }
    return std::nullopt;
}

// Runs this program again as the seeding child on the given session bus, where
// the key ring of the program's session answers. Everything the child needs is
// made before the fork: this process has threads, so the child only calls exec.
bool seed_in_session(const std::string& bus, const std::filesystem::path& database,
                     const std::string& own_key, const std::string& peer_key, int count) {
    constexpr std::string_view bus_variable = "DBUS_SESSION_BUS_ADDRESS=";
    std::vector<std::string> environment{std::string(bus_variable) + bus};
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (!std::string_view(*variable).starts_with(bus_variable))
            environment.emplace_back(*variable);
    std::vector<std::string> arguments{
        "lumora_long_chat", "--seed", database.string(), own_key, peer_key, std::to_string(count)};
    const auto pointers = [](std::vector<std::string>& texts) {
        std::vector<char*> list;
        for (auto& text : texts)
            list.push_back(text.data());
        list.push_back(nullptr);
        return list;
    };
    auto argv = pointers(arguments);
    auto envp = pointers(environment);
    const pid_t child = fork();
    if (child == 0) {
        execve("/proc/self/exe", argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Installed once in the page: observers of long tasks and long animation frames
// where WebKit knows them, and what it knows.
constexpr const char* observe_script = R"(
    const types = (window.PerformanceObserver && PerformanceObserver.supportedEntryTypes) || [];
    window.__longEntries = {longtask: 0, 'long-animation-frame': 0, longest: 0};
    for (const type of ['longtask', 'long-animation-frame']) {
        if (!types.includes(type)) continue;
        new PerformanceObserver((list) => {
            for (const entry of list.getEntries()) {
                window.__longEntries[type] += 1;
                window.__longEntries.longest = Math.max(window.__longEntries.longest, entry.duration);
            }
        }).observe({type, buffered: false});
    }
    return types.join(' ');
)";

// Scrolls the list `step` pixels a frame up (`direction` -1) until its first
// text shows at the top with no older page left, or down (+1) to its end, or
// stands still (0) for 120 frames; each frame's distance from the one before is
// timed by the page's own clock.
constexpr const char* scroll_script = R"(
    const [direction, step, firstText, limitMs] = arguments;
    const stillFrames = 120;
    const list = document.querySelector('.message-list');
    const state = window.__scroll = {done: false, reached: false, frames: 0, longest: 0, over50: 0};
    const atTop = () => list.scrollTop <= 0 && !document.querySelector('.older-page') &&
        [...list.querySelectorAll('.bubble-text')].some((bubble) => bubble.textContent === firstText);
    const atEnd = () => list.scrollTop + list.clientHeight >= list.scrollHeight - 1;
    let last = null;
    let started = null;
    const frame = (now) => {
        if (last !== null) {
            const delta = now - last;
            state.frames += 1;
            state.longest = Math.max(state.longest, delta);
            if (delta > 50) state.over50 += 1;
        } else {
            started = now;
        }
        last = now;
        const arrived = direction === 0 ? state.frames >= stillFrames : direction < 0 ? atTop() : atEnd();
        if (arrived) {
            state.reached = true;
            state.done = true;
            return;
        }
        if (now - started > limitMs) {
            state.done = true;
            return;
        }
        list.scrollTop = list.scrollTop + direction * step;
        requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    return null;
)";

struct ScrollFigures {
    bool reached = false;
    int frames = 0;
    double longest_ms = 0;
    int over_50_ms = 0;
};

std::optional<ScrollFigures> scroll(ProgramWindow& window, int direction, int step,
                                    const std::string& first_text) {
    constexpr double limit_seconds = 900;
    window.driver().execute(scroll_script, {direction, step, first_text, limit_seconds * 1000});
    if (!window.driver().wait_until("return window.__scroll.done", limit_seconds + 30))
        return std::nullopt;
    const auto state = window.driver().execute("return window.__scroll");
    return ScrollFigures{
        .reached = state["reached"].get<bool>(),
        .frames = state["frames"].get<int>(),
        .longest_ms = state["longest"].get<double>(),
        .over_50_ms = state["over50"].get<int>(),
    };
}

struct LongChatRun {
    ProcessMemory first_page;
    ProcessMemory scrolled_back;
    double web_anonymous_first_page = 0;
    double web_anonymous_scrolled_back = 0;
    ScrollFigures still;
    ScrollFigures up;
    ScrollFigures down;
    nlohmann::json long_entries;
};

std::optional<LongChatRun> long_chat_run(const Options& options, bool first_run) {
    TwoPeopleStart people;
    if (const char* step = people.meet())
        return failed(step);
    // Bob has done his part: only Alice's program is measured, alone.
    people.end_bob();
    ProgramWindow& alice = people.alice();
    const std::string& alice_key = people.alice_key();
    const std::string& bob_key = people.bob_key();
    const pid_t program = program_on_display(alice.screen().display);
    if (program <= 0)
        return failed("finding the program's process");
    const auto database = database_of(program);
    if (!database)
        return failed("finding the database");
    if (!seed_in_session(alice.screen().bus, *database, alice_key, bob_key, options.messages))
        return failed("storing the history");

    // The chat list learns of the history when it is loaded again (its poll), and
    // shows the newest text as the chat's preview.
    const std::string newest = text_of(options.messages);
    if (!alice.shows_text(newest, 90)) {
        const auto row = alice.driver().execute("return document.querySelector(\"[data-contact='" +
                                                bob_key + "']\")?.innerText ?? 'no row'");
        std::fprintf(stderr, "the chat's row shows %s\n", row.dump().c_str());
        return failed("the chat list showing the history");
    }
    open_chat_with(alice, bob_key);
    if (!alice.driver().wait_until(
            "return [...document.querySelectorAll('.bubble-text')].some((bubble) => "
            "bubble.textContent === " +
                testing::quoted(newest) + ")",
            60)) {
        const auto shown = alice.driver().execute(
            "return [...document.querySelectorAll('.bubble-text')].slice(-3).map((b) => "
            "b.textContent)");
        std::fprintf(stderr, "the chat shows %s\n", shown.dump().c_str());
        return failed("opening the chat");
    }
    const auto supported = alice.driver().execute(observe_script);
    if (first_run)
        std::printf("entry types the page can observe: %s\n",
                    supported.is_string() ? supported.get<std::string>().c_str() : "none");

    LongChatRun run;
    std::this_thread::sleep_for(std::chrono::seconds(options.settle_seconds));
    run.first_page = tree_memory(program);
    run.web_anonymous_first_page = web_process_anonymous(program);
    // The frames of the page standing still: what a frame takes on this display at all.
    const auto still = scroll(alice, 0, 0, text_of(1));
    if (!still)
        return failed("standing still");
    run.still = *still;
    const auto up = scroll(alice, -1, options.step_px, text_of(1));
    if (!up || !up->reached)
        return failed("scrolling back to the first text");
    run.up = *up;
    std::this_thread::sleep_for(std::chrono::seconds(options.settle_seconds));
    run.scrolled_back = tree_memory(program);
    run.web_anonymous_scrolled_back = web_process_anonymous(program);
    const auto down = scroll(alice, 1, options.step_px, text_of(1));
    if (!down || !down->reached)
        return failed("scrolling down to the end");
    run.down = *down;
    run.long_entries = alice.driver().execute("return window.__longEntries");
    return run;
}

}  // namespace
}  // namespace lumora::bench

int main(int argc, char** argv) {
    using namespace lumora;
    if (argc == 6 && std::string_view(argv[1]) == "--seed")
        return bench::seed_history(argv[2], argv[3], argv[4], std::atoi(argv[5]));
    using bench::Options;
    const auto options = bench::options_from<Options>(
        argc, argv,
        {&Options::repeats, &Options::settle_seconds, &Options::messages, &Options::step_px});
    devserver::DevServer service(testing::service_on_build_port());

    const auto runs = bench::repeated_runs(
        options.repeats, [&](int repeat) { return bench::long_chat_run(options, repeat == 1); },
        [&](int repeat, const bench::LongChatRun& run) {
            std::printf(
                "run %d: PSS with the first page %.0f MiB, scrolled back through %d %.0f MiB "
                "(%.2fx); resident %.0f -> %.0f MiB; web process anonymous %.0f -> %.0f MiB; "
                "longest frame standing still %.1f ms (%d of %d over 50 ms), up %.1f ms (%d of %d "
                "over 50 ms), down %.1f ms (%d of %d over 50 ms); long entries %s\n",
                repeat, run.first_page.pss, options.messages, run.scrolled_back.pss,
                run.scrolled_back.pss / run.first_page.pss, run.first_page.resident,
                run.scrolled_back.resident, run.web_anonymous_first_page,
                run.web_anonymous_scrolled_back, run.still.longest_ms, run.still.over_50_ms,
                run.still.frames, run.up.longest_ms, run.up.over_50_ms, run.up.frames,
                run.down.longest_ms, run.down.over_50_ms, run.down.frames,
                run.long_entries.dump().c_str());
        });
    if (!runs)
        return 1;
    const double first_page =
        bench::median_of(*runs, [](const auto& run) { return run.first_page.pss; });
    const double scrolled =
        bench::median_of(*runs, [](const auto& run) { return run.scrolled_back.pss; });
    const double ratio = bench::median_of(
        *runs, [](const auto& run) { return run.scrolled_back.pss / run.first_page.pss; });
    const double longest_up =
        bench::median_of(*runs, [](const auto& run) { return run.up.longest_ms; });
    const double longest_down =
        bench::median_of(*runs, [](const auto& run) { return run.down.longest_ms; });
    std::printf(
        "median: PSS with the first page %.0f MiB, scrolled back through %d %.0f MiB (%.2fx); "
        "longest frame scrolling up %.1f ms, down %.1f ms\n",
        first_page, options.messages, scrolled, ratio, longest_up, longest_down);
    return 0;
}
