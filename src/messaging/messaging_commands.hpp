#pragma once

namespace lumora {

class CommandHandlers;

// Adds the local messaging commands: contacts and contact requests, chats,
// messages and reactions, settings, status, the stealth list and the safety
// number. Every one is synchronous and works on the local database and keys only.
void register_messaging_commands(CommandHandlers& handlers);

}  // namespace lumora
