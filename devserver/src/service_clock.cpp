/*
 * Reads as the frozen instant, or the system time when none is set, plus an offset that advance()
 * accumulates, so even a frozen clock can move.
 */
#include "devserver/service_clock.hpp"

#include "common/clock.hpp"

namespace lumora::devserver {

ServiceClock::ServiceClock(std::optional<std::int64_t> frozen_at) : frozen_at_(frozen_at) {}

std::int64_t ServiceClock::now() const {
    const std::int64_t base = frozen_at_ ? *frozen_at_ : unix_now();
    return base + offset_.load();
}

void ServiceClock::advance(std::chrono::seconds by) {
    offset_ += by.count();
}

}  // namespace lumora::devserver
