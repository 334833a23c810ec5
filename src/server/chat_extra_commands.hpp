#pragma once

namespace lumora {

class CommandHandlers;

// What the service keeps beside a chat's messages: the pin, polls and their
// votes, scheduled messages. The native side only relays them.
void register_chat_extra_commands(CommandHandlers& handlers);

}  // namespace lumora
