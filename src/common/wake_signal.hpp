#pragma once

#include <mutex>
#include <stop_token>

#include "common/sleeper.hpp"

namespace lumora {

// A plain thread's wait that other threads can end early: the thread sleeps
// through its Sleeper until its time is up, `notify` is called or its stop is
// requested. A notify while no wait runs ends the next wait at once, so work
// announced between two waits is never slept through.
class WakeSignal {
  public:
    void notify();
    // Waits on the sleeper for `duration` or until notified; false once `stop`
    // is requested. A notify that came before the wait ends it without sleeping.
    bool wait_for(Sleeper& sleeper, Sleeper::Duration duration, std::stop_token stop);

  private:
    std::mutex mutex_;
    bool notified_ = false;
    // The running wait's own stop source, which a notify requests.
    std::stop_source* waiting_ = nullptr;
};

}  // namespace lumora
