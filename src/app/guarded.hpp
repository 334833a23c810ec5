#pragma once

#include <mutex>
#include <utility>

namespace lumora {

// A value behind its own mutex, reachable only while locked.
template <class T>
class Guarded {
  public:
    // Holds the lock for its life; releases it when destroyed.
    class Locked {
      public:
        explicit Locked(Guarded& owner) : lock_(owner.mutex_), value_(owner.value_) {}
        T& operator*() const { return value_; }
        T* operator->() const { return &value_; }

      private:
        std::unique_lock<std::mutex> lock_;
        T& value_;
    };

    Guarded() = default;
    explicit Guarded(T value) : value_(std::move(value)) {}
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    Locked lock() { return Locked(*this); }

    // A copy of the value, taken and released at once.
    T copy() {
        std::lock_guard lock(mutex_);
        return value_;
    }

  private:
    std::mutex mutex_;
    T value_;
};

}  // namespace lumora
