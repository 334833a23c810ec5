/*
 * Builds the complete command and frame registries by letting each subsystem add its own entries.
 * The test switches are translated here into the options that channels and media understand.
 */
#include "program/registrations.hpp"

#include "app/registration.hpp"
#include "channels/link_preview.hpp"
#include "channels/registration.hpp"
#include "media/registration.hpp"
#include "messaging/registration.hpp"
#include "org/registration.hpp"
#include "server/registration.hpp"

namespace lumora {

CommandHandlers all_command_handlers(const TestSwitches& switches) {
    CommandHandlers handlers;
    register_app_commands(handlers);
    register_messaging_commands(handlers);
    register_server_commands(handlers);
    // Switches default to false, so a normal start passes public_only.
    register_channels_commands(handlers, switches.loopback_link_previews
                                             ? PreviewHosts::public_and_loopback
                                             : PreviewHosts::public_only);
    register_org_commands(handlers);
    // Likewise, test_sources is passed unless desktop capture was switched on.
    register_media_commands(handlers, switches.desktop_capture ? AutomationCapture::desktop_devices
                                                               : AutomationCapture::test_sources);
    return handlers;
}

// The app and media subsystems register commands but no frames here.
FrameHandlers all_frame_handlers() {
    FrameHandlers frames;
    register_messaging_frames(frames);
    register_server_frames(frames);
    register_channels_frames(frames);
    register_org_frames(frames);
    return frames;
}

}  // namespace lumora
