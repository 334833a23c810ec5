#pragma once

#include <sys/stat.h>

namespace lumora::testing {

// Sets the process's umask for one test and puts the earlier one back.
class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask) : earlier_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(earlier_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

  private:
    mode_t earlier_;
};

}  // namespace lumora::testing
