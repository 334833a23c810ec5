#pragma once

namespace lumora {

class CommandHandlers;

// The contact requests held by the service: filing one, answering one, listing them.
void register_contact_request_commands(CommandHandlers& handlers);

}  // namespace lumora
