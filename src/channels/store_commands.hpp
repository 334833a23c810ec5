#pragma once

namespace lumora {

class CommandHandlers;

// The sticker and gift store: the whole catalogue, the user's packs and gifts, sending
// a gift and buying.
void register_store_commands(CommandHandlers& handlers);

}  // namespace lumora
