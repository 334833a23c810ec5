#include "common/wake_signal.hpp"

namespace lumora {

void WakeSignal::notify() {
    std::lock_guard lock(mutex_);
    notified_ = true;
    if (waiting_ != nullptr)
        waiting_->request_stop();
}

bool WakeSignal::wait_for(Sleeper& sleeper, Sleeper::Duration duration, std::stop_token stop) {
    // The sleeper's wait ends on a stop request: one of its own ends it for a
    // notify, and the caller's stop is passed on to it.
    std::stop_source wake;
    const std::stop_callback pass_stop(stop, [&wake] { wake.request_stop(); });
    {
        std::lock_guard lock(mutex_);
        if (notified_) {
            notified_ = false;
            return !stop.stop_requested();
        }
        waiting_ = &wake;
    }
    sleeper.sleep_for(duration, wake.get_token());
    std::lock_guard lock(mutex_);
    waiting_ = nullptr;
    notified_ = false;
    return !stop.stop_requested();
}

}  // namespace lumora
