/*
 * Runs a callable on a pthread of a chosen stack size, which std::thread cannot set, and blocks
 * until it ends. An exception may not leave a thread's start function, so run_work stores it in
 * the shared ThreadWork and the caller rethrows it.
 */
#include "app/context_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <exception>

namespace lumora {
namespace {

struct ThreadWork {
    // A reference is enough because the caller waits in pthread_join while the body runs.
    const std::function<void()>& body;
    std::exception_ptr failure;
};

void* run_work(void* raw) {
    auto* work = static_cast<ThreadWork*>(raw);
    try {
        work->body();
    } catch (...) {
        work->failure = std::current_exception();
    }
    return nullptr;
}

// Frees the attribute object on every path.
class ThreadAttributes {
  public:
    ThreadAttributes() {
        // pthread functions return the error number instead of setting errno.
        if (int error = pthread_attr_init(&attributes_)) {
            throw ThreadStartError(std::strerror(error));
        }
    }
    // A copy would destroy the same attributes twice.
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;
    ~ThreadAttributes() { pthread_attr_destroy(&attributes_); }

    pthread_attr_t* get() { return &attributes_; }

  private:
    pthread_attr_t attributes_;
};

}  // namespace

void run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& body) {
    ThreadAttributes attributes;
    if (int error = pthread_attr_setstacksize(attributes.get(), stack_bytes)) {
        throw ThreadStartError(std::strerror(error));
    }
    ThreadWork work{body, nullptr};
    pthread_t thread;
    if (int error = pthread_create(&thread, attributes.get(), run_work, &work)) {
        throw ThreadStartError(std::strerror(error));
    }
    // The join must come before failure is read and before work, which lives on this stack, goes
    // away.
    pthread_join(thread, nullptr);
    if (work.failure)
        std::rethrow_exception(work.failure);
}

}  // namespace lumora
