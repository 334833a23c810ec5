#pragma once

namespace lumora {

class CommandHandlers;

// The service's user directory: searching it and fetching one user.
void register_user_lookup_commands(CommandHandlers& handlers);

}  // namespace lumora
