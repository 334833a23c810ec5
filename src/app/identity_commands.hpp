#pragma once

#include "app/command_handlers.hpp"

namespace lumora {

// get_identity, create_identity, import_keys, export_keys and sign_out.
void register_identity_commands(CommandHandlers& handlers);

}  // namespace lumora
