#pragma once

#include "app/app.hpp"
#include "program/registrations.hpp"

namespace lumora {

// What the program runs with: the desktop key ring, the system clock, the
// process environment, every subsystem's commands and frames, and the hooks
// into the outbox worker and the server session. The tray is the shell's to add.
AppServices production_services(const TestSwitches& switches = {});

}  // namespace lumora
