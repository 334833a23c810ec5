#pragma once

namespace lumora {

class CommandHandlers;

// The signalling of one-to-one calls, relayed to the peer over the WebSocket; the
// offer, answer and candidates are the page's own values, passed on unread.
void register_call_signal_commands(CommandHandlers& handlers);

}  // namespace lumora
