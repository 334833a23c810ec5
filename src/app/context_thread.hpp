#pragma once

#include <cstddef>
#include <functional>

#include "common/error.hpp"

namespace lumora {

class ThreadStartError : public Error {
  public:
    using Error::Error;
};

// Runs `body` on a new thread with a stack of `stack_bytes` and waits for it to
// finish; what `body` throws is rethrown here. Throws ThreadStartError when the
// thread cannot be started.
void run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& body);

}  // namespace lumora
