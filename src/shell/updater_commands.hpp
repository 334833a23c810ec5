#pragma once

namespace lumora {

class CommandHandlers;

// The page's commands of the self-updater beside its "plugin:updater|…"
// operations: fix_update_permissions, which installs the bundle the shell's
// updater downloaded and verified into the user's own folder when the running
// one cannot be replaced. Added by the program to the subsystems' commands.
void register_updater_commands(CommandHandlers& handlers);

}  // namespace lumora
