#pragma once

namespace lumora {

class CommandHandlers;

// The organisation commands that are one REST call each, from their table.
void register_org_rest_commands(CommandHandlers& handlers);

}  // namespace lumora
