/*
 * Runs coroutines on a pool of threads that share one io_context. The work guard keeps the threads
 * in run() while no task is pending; stop() ends them and drops the context, and the empty pointer
 * then tells spawn() that the runtime is over.
 */
#include "common/runtime.hpp"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <exception>

#include "common/log.hpp"

namespace lumora {

std::size_t Runtime::default_thread_count() {
    // hardware_concurrency() may return 0 when the count is unknown, which gives 2 threads here;
    // 16 cores give 4.
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4);
}

Runtime::Runtime(std::size_t thread_count)
    : context_(std::make_shared<boost::asio::io_context>()), work_(context_->get_executor()) {
    threads_.reserve(thread_count);
    for (std::size_t i = 0; i < thread_count; ++i) {
        threads_.emplace_back([context = context_] { context->run(); });
    }
}

Runtime::~Runtime() {
    stop();
}

void Runtime::spawn(std::string name, boost::asio::awaitable<void> task) {
    if (!context_) {
        log::lib()->warn("task {} not started: the runtime has stopped", name);
        return;
    }
    // The completion handler owns the name, since it may run long after spawn() has returned.
    boost::asio::co_spawn(*context_, std::move(task),
                          [name = std::move(name)](std::exception_ptr error) {
                              if (!error)
                                  return;
                              try {
                                  std::rethrow_exception(error);
                              } catch (const std::exception& e) {
                                  log::lib()->warn("task {} failed: {}", name, e.what());
                              } catch (...) {
                                  log::lib()->warn("task {} failed", name);
                              }
                          });
}

void Runtime::stop() {
    // The guard refers to the context, so it lets go before the context can be destroyed.
    work_.reset();
    // The destructor calls stop() again after an explicit stop; the empty pointer ends that second
    // call here.
    if (!context_)
        return;
    context_->stop();
    const auto self = std::this_thread::get_id();
    for (auto& thread : threads_) {
        if (!thread.joinable())
            continue;
        // A thread cannot join itself, and destroying a joinable std::thread would terminate the
        // program, so the calling thread is detached.
        if (thread.get_id() == self) {
            thread.detach();
        } else {
            thread.join();
        }
    }
    threads_.clear();
    // Tasks still suspended go now, not with the last handle on the context:
    // they may hold the application that owns this runtime.
    context_.reset();
}

}  // namespace lumora
