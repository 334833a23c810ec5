/*
 * Gathers the channel, store and link preview registrations behind one call for commands and one
 * for frames; the choice of reachable hosts concerns link previews alone.
 */
#include "channels/registration.hpp"

#include "channels/channel_commands.hpp"
#include "channels/channel_frames.hpp"
#include "channels/link_preview.hpp"
#include "channels/store_commands.hpp"

namespace lumora {

void register_channels_commands(CommandHandlers& handlers, PreviewHosts preview_hosts) {
    register_channel_commands(handlers);
    register_store_commands(handlers);
    register_link_preview_command(handlers, preview_hosts);
}

void register_channels_frames(FrameHandlers& frames) {
    register_channel_frames(frames);
}

}  // namespace lumora
