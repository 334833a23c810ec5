#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "messaging/peer_message_handler.hpp"

namespace lumora {

class App;
class CommandHandlers;
class FrameHandlers;

// Takes what other users send: "message" (a sealed envelope), "sticker" or
// "contact_request", with its payload.
using PeerMessageHandler = std::function<void(
    const std::shared_ptr<App>& app, const std::string& type, const nlohmann::json& payload)>;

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
