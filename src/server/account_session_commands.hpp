#pragma once

namespace lumora {

class CommandHandlers;

// The signed-in account at the service: its sessions (listing and ending them)
// and its public profile.
void register_account_session_commands(CommandHandlers& handlers);

}  // namespace lumora
