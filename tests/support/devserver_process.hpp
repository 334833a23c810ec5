#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace lumora::testing {

// The devserver program in a process of its own, on a loopback port it keeps
// across restarts, so a test can pause it (SIGSTOP: connections stay open and hear
// nothing), let it go on, and kill and start it again with its state gone.
class DevServerProcess {
  public:
    DevServerProcess();
    DevServerProcess(const DevServerProcess&) = delete;
    DevServerProcess& operator=(const DevServerProcess&) = delete;
    ~DevServerProcess();

    std::string rest_base() const;
    std::string websocket_url() const;

    void pause();
    void resume();
    // SIGKILL, and waits until it is gone.
    void kill();
    // Starts it again on the same port; returns once it listens.
    void start();

  private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    pid_t pid_ = -1;
    // Its standard output, open while it runs: a write to a closed pipe would end it.
    std::unique_ptr<std::FILE, FileCloser> output_;
    std::uint16_t port_ = 0;
};

}  // namespace lumora::testing
