#pragma once

#include "app/command_handlers.hpp"

namespace lumora {

// The handlers of every subsystem built so far.
CommandHandlers all_command_handlers();

}  // namespace lumora
