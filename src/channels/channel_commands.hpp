#pragma once

namespace lumora {

class CommandHandlers;

// The public channels' ten commands and the support desk's two: one REST call each.
void register_channel_commands(CommandHandlers& handlers);

}  // namespace lumora
