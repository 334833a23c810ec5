// The program's idle memory with a chat open, beside the bare WebKitGTK page.
//
// Two people onboard, become contacts through the local service and exchange a
// few texts, each with the program in a desktop session of their own, driven as
// the real-window tests drive it; once both chats have settled, the PSS of each
// program and its WebKit processes is summed. The bare page runs in a desktop
// session of the same kind, in turns with the program, and is summed the same
// way. Run inside a private desktop session, whose network the service's port is
// kept in:
//
//     tests/shell/run_in_desktop_session.sh build-release/bench/lumora_chat_memory [repeats]
//     [settle s]
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "devserver/dev_server.hpp"
#include "program_window.hpp"
#include "service_on_build_port.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace lumora::bench {
namespace {

using testing::ProgramWindow;

// As /proc/<pid>/comm names them: cut to 15 characters.
const std::vector<std::string> measured_names = {"lumora", "bare_webkit_pag", "WebKitWebProces",
                                                 "WebKitNetworkPr"};
constexpr int texts_each = 10;

std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string command_name(pid_t pid) {
    std::string name = read_text("/proc/" + std::to_string(pid) + "/comm");
    if (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

std::map<pid_t, std::vector<pid_t>> children_by_parent() {
    std::map<pid_t, std::vector<pid_t>> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit))
            continue;
        // The parent is the second field after the command's closing parenthesis.
        const std::string stat = read_text(entry.path() / "stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        int parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %*c %d", &parent) == 1)
            children[parent].push_back(std::stoi(name));
    }
    return children;
}

double pss_mib(pid_t pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long kib = 0;
    while (rollup >> key) {
        if (key == "Pss:" && rollup >> kib)
            return static_cast<double>(kib) / 1024;
        rollup.ignore(4096, '\n');
    }
    return 0;
}

// The PSS of the measured processes among `root` and its descendants.
double tree_pss_mib(pid_t root) {
    const auto children = children_by_parent();
    double total = 0;
    std::vector<pid_t> stack{root};
    while (!stack.empty()) {
        const pid_t pid = stack.back();
        stack.pop_back();
        const std::string name = command_name(pid);
        if (std::find(measured_names.begin(), measured_names.end(), name) != measured_names.end())
            total += pss_mib(pid);
        if (const auto found = children.find(pid); found != children.end())
            stack.insert(stack.end(), found->second.begin(), found->second.end());
    }
    return total;
}

// The program whose window is on `display`: the driver starts it there.
pid_t program_on_display(const std::string& display) {
    const std::string wanted = "DISPLAY=" + display;
    for (const auto& [parent, pids] : children_by_parent()) {
        for (const pid_t pid : pids) {
            if (command_name(pid) != "lumora")
                continue;
            const std::string variables = read_text("/proc/" + std::to_string(pid) + "/environ");
            std::size_t start = 0;
            while (start < variables.size()) {
                const std::size_t end = variables.find('\0', start);
                if (variables.compare(start, end - start, wanted) == 0)
                    return pid;
                start = end == std::string::npos ? variables.size() : end + 1;
            }
        }
    }
    return -1;
}

// The bare page in a desktop session of its own, settled, then ended.
double bare_page_pss_mib(const std::filesystem::path& bare_page, int settle_seconds) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!std::string_view(*entry).starts_with("LUMORA_DESKTOP_SESSION="))
            variables.emplace_back(*entry);  // unset: the script makes a session of its own
    }
    std::vector<char*> envp;
    for (auto& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string script = LUMORA_DESKTOP_SESSION_SCRIPT;
    std::string page = bare_page.string();
    char* argv[] = {script.data(), page.data(), nullptr};

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t session = -1;
    const int failed =
        posix_spawn(&session, script.c_str(), nullptr, &attributes, argv, envp.data());
    posix_spawnattr_destroy(&attributes);
    if (failed != 0)
        return 0;
    std::this_thread::sleep_for(std::chrono::seconds(settle_seconds));
    const double pss = tree_pss_mib(session);
    kill(-session, SIGTERM);
    waitpid(session, nullptr, 0);
    return pss;
}

void exchange_texts(ProgramWindow& window, const std::string& peer_key, const std::string& from) {
    auto& driver = window.driver();
    driver.click(driver.element("[data-contact='" + peer_key + "']", 20));
    for (int text = 1; text <= texts_each; ++text)
        window.send_text(from + ": текст номер " + std::to_string(text));
}

bool shows_bubbles(ProgramWindow& window, int count) {
    return window.driver().wait_until(
        "return document.querySelectorAll('.chat-bubble .bubble-text').length >= " +
            std::to_string(count),
        30);
}

// Alice's and Bob's programs, each with their chat open, settled; empty when a
// step failed.
std::vector<double> chat_open_pss_mib(int settle_seconds) {
    const auto failed = [](const char* step) {
        std::fprintf(stderr, "failed: %s\n", step);
        return std::vector<double>{};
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
    alice.driver().element("[data-contact='" + bob_key + "']", 20);
    exchange_texts(alice, bob_key, "Алиса");
    exchange_texts(bob, alice_key, "Борис");
    if (!shows_bubbles(alice, 2 * texts_each) || !shows_bubbles(bob, 2 * texts_each))
        return failed("exchanging texts");
    std::this_thread::sleep_for(std::chrono::seconds(settle_seconds));
    std::vector<double> found;
    for (ProgramWindow* window : {&alice, &bob}) {
        const pid_t program = program_on_display(window->screen().display);
        if (program <= 0)
            return failed("finding the program's process");
        found.push_back(tree_pss_mib(program));
    }
    return found;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace
}  // namespace lumora::bench

int main(int argc, char** argv) {
    using namespace lumora;
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 3;
    const int settle_seconds = argc > 2 ? std::atoi(argv[2]) : 12;
    const auto bare_page =
        std::filesystem::canonical("/proc/self/exe").parent_path() / "bare_webkit_page";
    devserver::DevServer service(testing::service_on_build_port());

    // Alice's texts were answered while her chat was open; Bob's came in while
    // he was still on the list.
    std::vector<double> alices, bobs, bares;
    for (int repeat = 1; repeat <= repeats; ++repeat) {
        // In turns, so a change of the machine's load falls on both alike.
        const auto chat = bench::chat_open_pss_mib(settle_seconds);
        const double bare = bench::bare_page_pss_mib(bare_page, settle_seconds);
        if (chat.empty() || bare <= 0) {
            std::printf("run %d: a step failed\n", repeat);
            return 1;
        }
        std::printf("run %d: chat open %.0f MiB (Alice), %.0f MiB (Bob), bare page %.0f MiB\n",
                    repeat, chat[0], chat[1], bare);
        std::fflush(stdout);
        alices.push_back(chat[0]);
        bobs.push_back(chat[1]);
        bares.push_back(bare);
    }
    const double alice = bench::median(alices);
    const double bob = bench::median(bobs);
    const double bare = bench::median(bares);
    std::printf(
        "median: chat open %.0f MiB (Alice, %.2fx), %.0f MiB (Bob, %.2fx), bare page %.0f MiB\n",
        alice, alice / bare, bob, bob / bare, bare);
    return 0;
}
