#pragma once

#include "app/command_handlers.hpp"
#include "app/frame_handlers.hpp"

namespace lumora {

// The handlers of every subsystem's commands.
CommandHandlers all_command_handlers();

// The handlers of every subsystem's frames from the service.
FrameHandlers all_frame_handlers();

}  // namespace lumora
