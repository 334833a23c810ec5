#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lumora {

// The asynchronous runtime shared by the whole process: one io_context run by a
// small pool of threads. Asynchronous commands, the server tasks and delivery
// tasks are coroutines spawned on it.
class Runtime {
  public:
    explicit Runtime(std::size_t thread_count = default_thread_count());
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    ~Runtime();

    static std::size_t default_thread_count();

    // Only while running: not after stop().
    boost::asio::any_io_executor executor() { return context_->get_executor(); }

    // Starts the task as a coroutine of its own; nothing waits for it. An
    // exception that escapes the task is logged under `name` and goes no further.
    void spawn(std::string name, boost::asio::awaitable<void> task);

    // Stops the threads, waits for them and destroys the tasks still suspended;
    // a task spawned later is dropped. Called from a runtime thread, that thread
    // is left to end by itself. Called once, at shutdown.
    void stop();

  private:
    // Shared with the threads: a thread left to end by itself still runs it.
    std::shared_ptr<boost::asio::io_context> context_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    std::vector<std::thread> threads_;
};

}  // namespace lumora
