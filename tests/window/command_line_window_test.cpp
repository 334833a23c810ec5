/*
 * Checks how the program treats its command line: two options answered on standard output, and an
 * invitation link that ends up in the add-contact dialog. run_program() spawns a process, polls
 * for its end and collects its output, while ProgramWindow holds a program whose page can be read.
 * The link is tried on a program already running and on one started with it before an identity
 * exists.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "program_window.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace lumora::testing {
namespace {

struct Finished {
    bool exited = false;
    // The raw value from waitpid(), to be taken apart with WIFEXITED and WEXITSTATUS; a process
    // that died by a signal within the limit also counts as `exited`. It stays -1 if the process
    // was not started or had to be killed.
    int status = -1;
    std::string output;
};

// Runs the program with the arguments in this desktop session; what it wrote to
// standard output, and its exit status once it ended by itself within the limit
// (else it is ended and `exited` is false).
Finished run_program(const std::vector<std::string>& arguments, std::chrono::seconds limit) {
    // Must live until the output has been read back. As the output goes to a file, the child
    // cannot block on a full pipe while it is being polled.
    TempDir scratch;
    const auto output_file = scratch.file("stdout");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> words{LUMORA_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // Holds pointers into `words`, so `words` must be complete by now: growing it later could move
    // the strings and leave the pointers dangling.
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    Finished finished;
    const int spawned = posix_spawn(&pid, LUMORA_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return finished;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // With WNOHANG the call returns 0 while the child still runs, so a limit of 60 seconds
        // allows about 1200 looks, 50 ms apart.
        if (waitpid(pid, &finished.status, WNOHANG) == pid) {
            finished.exited = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The second waitpid() blocks until the killed child is reaped, so it has stopped writing when
    // its output is read.
    if (!finished.exited) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    std::ifstream in(output_file);
    finished.output.assign(std::istreambuf_iterator<char>(in), {});
    return finished;
}

// XDG_DATA_HOME must be set in the test session: getenv() returns null otherwise, and a path
// cannot be made from that.
std::filesystem::path data_folder() {
    return std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "app.lumora.messenger";
}

TEST(CommandLine, VersionAndHelpAreAnsweredWithoutStartingTheProgram) {
    struct Case {
        std::string option;
        std::string expected_output_part;
    };
    const Case cases[] = {
        {.option = "--version",
         .expected_output_part = std::string("Лумора ") + LUMORA_VERSION + "\n"},
        {.option = "--help", .expected_output_part = "--version"},
    };
    for (const auto& [option, expected] : cases) {
        SCOPED_TRACE(option);
        // A started program keeps running with its window until it is closed.
        const auto finished = run_program({option}, std::chrono::seconds(60));
        ASSERT_TRUE(finished.exited) << "still running: it started the program";
        EXPECT_TRUE(WIFEXITED(finished.status) && WEXITSTATUS(finished.status) == 0)
            << finished.status;
        if (option == "--version")
            EXPECT_EQ(finished.output, expected);
        else
            EXPECT_NE(finished.output.find(expected), std::string::npos) << finished.output;
        // Means something only if nothing has made this folder earlier in the same session.
        EXPECT_FALSE(std::filesystem::exists(data_folder()));
    }
}

// 13 and 31 characters make a key of 44. The dialog must show exactly this, without the link's
// prefix. It is defined before `invitation`, which is built from it when the program loads.
const std::string invited_key = "Inv1tat10nKey" + std::string(31, 'Q');
const std::string invitation = "lumoraim://add/" + invited_key;

// The text the add-contact dialog holds, once it shows.
bool add_contact_dialog_holds(ProgramWindow& window, const std::string& text) {
    // While there is no dialog, ?. gives undefined, which equals no string, so the wait goes on.
    return window.driver().wait_until(
        "return document.querySelector('.add-contact-input')?.value === " +
            nlohmann::json(text).dump(),
        20);
}

TEST(CommandLine, AnInvitationLinkGivenToARunningProgramOpensTheAddContactDialog) {
    ProgramWindow window;
    ASSERT_TRUE(window.booted());
    window.create_identity("Нина");
    ASSERT_TRUE(window.shows_main_page());
    // A second start hands the link to the running program and ends.
    const auto second = run_program({invitation}, std::chrono::seconds(60));
    ASSERT_TRUE(second.exited);
    EXPECT_TRUE(WIFEXITED(second.status) && WEXITSTATUS(second.status) == 0) << second.status;
    EXPECT_TRUE(add_contact_dialog_holds(window, invited_key));
}

TEST(CommandLine, AFreshProgramKeepsTheInvitationLinkUntilTheIdentityExists) {
    // Declared before the window, so it is destroyed after it and the folder outlasts the program
    // that uses it.
    TempDir scratch;
    auto window = ProgramWindow::in_own_session(scratch.path(), {invitation});
    ASSERT_TRUE(window.booted());
    // Onboarding shows first; no dialog over it.
    EXPECT_EQ(window.driver().execute("return !!document.querySelector('.add-contact-input')"),
              false);
    window.create_identity("Олег");
    EXPECT_TRUE(add_contact_dialog_holds(window, invited_key));
}

}  // namespace
}  // namespace lumora::testing
