#pragma once

#include "app/key_ring.hpp"

namespace lumora {

// The desktop key ring through the Secret Service over D-Bus (libsecret).
// Entries use the generic schema with string attributes service and username,
// matched on those two alone. The label names the program, says what the entry
// holds and that it must not be deleted (in Russian, as the interface).
//
// Reading uses the service's search with its lock information, since a simple
// lookup answers a locked item exactly like a missing one. A locked entry is
// unlocked once through the service (the desktop shows its own prompt); one that
// stays locked is a KeyRingError.
class SecretServiceKeyRing final : public KeyRing {
  public:
    std::unique_ptr<SecretString> read(const std::string& service,
                                       const std::string& user) override;
    void store(const std::string& service, const std::string& user,
               const std::string& secret) override;
};

}  // namespace lumora
