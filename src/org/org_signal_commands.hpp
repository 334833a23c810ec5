#pragma once

namespace lumora {

class CommandHandlers;

// The organisation's WebSocket signals: typing in a channel and a meeting's
// signalling messages.
void register_org_signal_commands(CommandHandlers& handlers);

}  // namespace lumora
