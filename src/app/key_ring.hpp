#pragma once

#include <memory>
#include <string>

#include "common/error.hpp"
#include "common/secret.hpp"

namespace lumora {

// Any key-ring failure other than a missing entry: no service, a locked
// collection, refused access, a store that did not take.
class KeyRingError : public Error {
  public:
    using Error::Error;
};

// The desktop key ring. Entries are found by service and user name alone.
class KeyRing {
  public:
    virtual ~KeyRing() = default;

    // The entry's secret text; nothing (a null pointer) when no such entry exists.
    // Throws KeyRingError for every other failure, a locked entry included.
    virtual std::unique_ptr<SecretString> read(const std::string& service,
                                               const std::string& user) = 0;
    // Creates or replaces the entry. Throws KeyRingError.
    virtual void store(const std::string& service, const std::string& user,
                       const std::string& secret) = 0;
};

}  // namespace lumora
