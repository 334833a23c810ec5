#pragma once

namespace lumora {

class CommandHandlers;
class FrameHandlers;
enum class PreviewHosts;

// Adds the commands of public channels, the support desk, the sticker and gift store
// and link previews.
void register_channels_commands(CommandHandlers& handlers, PreviewHosts preview_hosts);

// Adds the frames of public channels: live posts and subscriber counts.
void register_channels_frames(FrameHandlers& frames);

}  // namespace lumora
