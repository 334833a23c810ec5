#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace lumora {

class App;

// The incoming peer-message handler: gets "message" (a sealed envelope),
// "sticker" or "contact_request" with its payload.
using PeerMessageHandler = std::function<void(
    const std::shared_ptr<App>& app, const std::string& type, const nlohmann::json& payload)>;

// Turns one incoming WebSocket text frame {type, payload} into what the rest of
// the program sees: an event to the UI, reshaped where needed, or an inner message
// for `peer_message`. Never fails: a frame it cannot use is dropped. Called by the
// connection task, one frame at a time in arrival order.
void handle_server_event(const std::shared_ptr<App>& app, std::string_view frame,
                         const PeerMessageHandler& peer_message);

}  // namespace lumora
