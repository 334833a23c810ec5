#pragma once

namespace lumora {

class CommandHandlers;

// Adds the commands of public channels, the support desk, the sticker and gift store
// and link previews.
void register_channels_commands(CommandHandlers& handlers);

}  // namespace lumora
