#pragma once

namespace lumora {

class CommandHandlers;

// Short signals to one peer: a nudge (a service chat message) and typing (a
// WebSocket frame addressed by the cached direct chat).
void register_presence_signal_commands(CommandHandlers& handlers);

}  // namespace lumora
