#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/subsystem_hooks.hpp"

namespace lumora::testing {

// Server-session hooks that record what start-up and the identity commands ask
// of the server subsystem: clients created and login tasks started.
class SessionProbe {
  public:
    struct Login {
        std::string public_key;
        std::shared_ptr<ServerClient> client;
    };

    SessionProbe();

    // Hooks whose client and login task report to this probe.
    SubsystemHooks hooks();

    std::size_t clients_created() const;
    // The login tasks that ran, waiting a few real seconds for `count` of them.
    std::vector<Login> wait_for_logins(std::size_t count) const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace lumora::testing
