#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace lumora::devserver {

// The service's notion of now, in Unix seconds. Tests either freeze it at a start time or
// let it follow the system clock; either way they can move it forward (TOTP windows, the
// expiry of challenges and temporary tokens, scheduled messages).
class ServiceClock {
  public:
    // With a start time the clock stands still until advanced; without one it runs.
    explicit ServiceClock(std::optional<std::int64_t> frozen_at = std::nullopt);

    std::int64_t now() const;
    void advance(std::chrono::seconds by);
    bool frozen() const { return frozen_at_.has_value(); }

  private:
    std::optional<std::int64_t> frozen_at_;
    std::atomic<std::int64_t> offset_{0};
};

}  // namespace lumora::devserver
