#pragma once

#include "app/command_handlers.hpp"
#include "app/frame_handlers.hpp"

namespace lumora {

// Switches of a program started for its real-window tests; a normal start sets none.
struct TestSwitches {
    // Link previews may fetch pages of this machine's loopback addresses.
    bool loopback_link_previews = false;
    // Calls capture the desktop's own devices rather than the test sources.
    bool desktop_capture = false;
};

// The handlers of every subsystem's commands.
CommandHandlers all_command_handlers(const TestSwitches& switches = {});

// The handlers of every subsystem's frames from the service.
FrameHandlers all_frame_handlers();

}  // namespace lumora
