#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace lumora::testing {

// Waits a bounded real time for work that runs on other threads: a delivery on
// the runtime, the service answering, a frame crossing the WebSocket.
inline bool eventually(const std::function<bool()>& condition) {
    for (int tries = 0; tries < 2000; ++tries) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace lumora::testing
