#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "program_window.hpp"

namespace lumora::testing {
namespace {

// The parent of a process, from /proc (0 when it is gone).
pid_t parent_of(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // "pid (name) state ppid ...": the name may hold spaces, so read after its ')'.
    auto end = line.rfind(')');
    if (end == std::string::npos)
        return 0;
    char state = 0;
    pid_t parent = 0;
    std::sscanf(line.c_str() + end + 1, " %c %d", &state, &parent);
    return parent;
}

bool descends_from_this_test(pid_t pid) {
    for (pid_t at = pid; at > 1; at = parent_of(at))
        if (at == getpid())
            return true;
    return false;
}

// The processes this test started, directly or not (not those of other sessions
// on the machine), whose name starts with `name` (the kernel keeps 15 characters).
std::set<pid_t> our_processes(std::string_view name) {
    std::set<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const auto pid_text = entry.path().filename().string();
        if (pid_text.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream comm(entry.path() / "comm");
        std::string command;
        std::getline(comm, command);
        const pid_t pid = std::stoi(pid_text);
        if (command.starts_with(name) && descends_from_this_test(pid))
            found.insert(pid);
    }
    return found;
}

std::set<pid_t> our_web_processes() {
    return our_processes("WebKitWebProces");
}

// The inspector address the driver gave the program this test started.
std::optional<std::string> program_inspector_address() {
    for (pid_t pid : our_processes("lumora"))
        if (auto address =
                inspector_address_in(process_environment("/proc/" + std::to_string(pid))))
            return address;
    return std::nullopt;
}

TEST(WebProcess, AKilledWebProcessLeavesALivePageAndTellsTheUserOnce) {
    ProgramWindow window;
    auto& driver = window.driver();
    ASSERT_TRUE(window.booted());
    driver.execute("window.__beforeCrash = true");
    const auto before = our_web_processes();
    ASSERT_FALSE(before.empty()) << "no web process of the program found";
    for (pid_t pid : before)
        kill(pid, SIGKILL);

    // WebKit's driver ends a session whose page crashed; the program goes on, and a
    // new session reaches it at the same address. There the page is loaded anew: the
    // mark is gone, the page answers and commands reach the native side.
    const auto address = program_inspector_address();
    ASSERT_TRUE(address) << "the program's inspector address is unknown";
    auto restored = ProgramWindow::attach(*address);
    ASSERT_TRUE(restored);
    auto& page = restored->driver();
    ASSERT_TRUE(
        page.wait_until("return window.__beforeCrash === undefined && "
                        "document.readyState === 'complete' && "
                        "!!document.querySelector('#root > *')",
                        30));
    EXPECT_EQ(restored->invoke("get_identity")["ok"], true);
    EXPECT_TRUE(restored->shows_text("Окно загружено заново"));
    EXPECT_TRUE(restored->shows_text("Процесс страницы аварийно завершился"));
    EXPECT_EQ(page.execute("return document.querySelectorAll('.toast').length"), 1);
    const auto after = our_web_processes();
    for (pid_t pid : before)
        EXPECT_FALSE(after.contains(pid));
}

}  // namespace
}  // namespace lumora::testing
