/*
 * Runs the devserver as a child process and learns its port from the first line it prints, which
 * start() blocks for. kill() collects the child and drops the pipe but leaves port_ alone, so the
 * next start() asks for the same port and the URLs stay valid.
 */
#include "support/devserver_process.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace lumora::testing {
namespace {

// Reads the program's first line, "lumora-devserver listening on 127.0.0.1:<port> (…)".
std::uint16_t listening_port(std::FILE* output) {
    char line[512] = {};
    if (!std::fgets(line, sizeof line, output))
        throw std::runtime_error("the devserver ended before it listened");
    unsigned port = 0;
    // A line ending in ":40123 (...)" gives 40123, as the scan stops at the first character that
    // is no digit. The range is checked before the cast, which would otherwise cut a larger number
    // down to 16 bits.
    if (std::sscanf(line, "lumora-devserver listening on 127.0.0.1:%u", &port) != 1 || port == 0 ||
        port > 65535)
        throw std::runtime_error(std::string("unexpected devserver output: ") + line);
    return static_cast<std::uint16_t>(port);
}

}  // namespace

DevServerProcess::DevServerProcess() {
    start();
}

DevServerProcess::~DevServerProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGCONT);
        kill();
    }
}

std::string DevServerProcess::rest_base() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::string DevServerProcess::websocket_url() const {
    return "ws://127.0.0.1:" + std::to_string(port_) + "/ws";
}

void DevServerProcess::pause() {
    ::kill(pid_, SIGSTOP);
}

void DevServerProcess::resume() {
    ::kill(pid_, SIGCONT);
}

void DevServerProcess::kill() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    // Collecting the child leaves no zombie and makes sure it is gone before a restart wants its
    // port. With pid_ at -1 a second kill() returns at once.
    waitpid(pid_, &status, 0);
    pid_ = -1;
    output_.reset();
}

void DevServerProcess::start() {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in this order: the write end becomes standard output first, and
    // only then are the two original descriptors closed.
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
    // Port 0 the first time: the program picks a free one, kept for every restart.
    std::string program = LUMORA_DEVSERVER_PROGRAM;
    std::string port_flag = "--port";
    std::string port = std::to_string(port_);
    std::string ping_flag = "--ping-interval";
    std::string no_pings = "0";
    std::vector<char*> argv{program.data(),   port_flag.data(), port.data(),
                            ping_flag.data(), no_pings.data(),  nullptr};
    const int spawned =
        posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its copy of the write end, or a child that dies early would leave
    // the read below waiting forever instead of meeting the end of the output.
    close(pipe_ends[1]);
    if (spawned != 0) {
        close(pipe_ends[0]);
        pid_ = -1;
        throw std::runtime_error("cannot start " + program);
    }
    // From here the FILE owns the descriptor; only when fdopen fails is it still ours to close.
    output_.reset(fdopen(pipe_ends[0], "r"));
    if (!output_) {
        close(pipe_ends[0]);
        throw std::runtime_error("cannot read the devserver's output");
    }
    port_ = listening_port(output_.get());
}

}  // namespace lumora::testing
