#pragma once

namespace lumora {

class CommandHandlers;

// Adds the core's own commands: the identity and keys, the tray, the windows.
void register_app_commands(CommandHandlers& handlers);

}  // namespace lumora
