#pragma once

#include <functional>
#include <memory>

#include "messaging/peer_message_handler.hpp"

namespace lumora {

class App;
class CommandHandlers;
class FrameHandlers;

// Takes what other users send, read from the service's frame.
using PeerMessageHandler =
    std::function<void(const std::shared_ptr<App>& app, const PeerMessage& message)>;

// Adds the local messaging commands: contacts and contact requests, chats,
// messages and reactions, settings, status, the stealth list and the safety
// number, sending and the outbox, groups.
void register_messaging_commands(CommandHandlers& handlers);

// Adds the frames of the service that carry chats and contacts: relayed
// messages, stickers, gifts and nudges, presence, contact requests and
// acceptances, read receipts, pins and polls. What other users send goes to
// `peer_message`, the incoming-message handler unless a test gives another.
void register_messaging_frames(FrameHandlers& frames,
                               PeerMessageHandler peer_message = handle_peer_message);

}  // namespace lumora
