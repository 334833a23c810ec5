/*
 * Runs the desktop session script with the bare page in a process group of its own, which the
 * destructor signals as a whole before it waits for the first process.
 */
#include "bare_page_session.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string_view>

extern char** environ;

namespace lumora::bench {

BarePageSession::BarePageSession(const std::filesystem::path& bare_page,
                                 const std::vector<std::string>& options) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!std::string_view(*entry).starts_with("LUMORA_DESKTOP_SESSION="))
            variables.emplace_back(*entry);  // unset: the script makes a session of its own
    }
    std::vector<char*> envp;
    // The pointers lead into the strings of variables, so that vector must not grow after this;
    // arguments and argv are tied in the same way.
    for (auto& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments{LUMORA_DESKTOP_SESSION_SCRIPT, bare_page.string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child lead a new group whose id is its pid, so the destructor can signal
    // -session_.
    posix_spawnattr_setpgroup(&attributes, 0);
    if (posix_spawn(&session_, argv[0], nullptr, &attributes, argv.data(), envp.data()) != 0)
        session_ = -1;
    posix_spawnattr_destroy(&attributes);
}

BarePageSession::~BarePageSession() {
    // With session_ at -1 the kill below would become kill(1, SIGTERM), aimed at process 1.
    if (session_ <= 0)
        return;
    kill(-session_, SIGTERM);
    waitpid(session_, nullptr, 0);
}

}  // namespace lumora::bench
