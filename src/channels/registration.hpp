#pragma once

namespace lumora {

class CommandHandlers;
enum class PreviewHosts;

// Adds the commands of public channels, the support desk, the sticker and gift store
// and link previews.
void register_channels_commands(CommandHandlers& handlers, PreviewHosts preview_hosts);

}  // namespace lumora
