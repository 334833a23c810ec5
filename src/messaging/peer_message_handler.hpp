#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace lumora {

class App;

// What other users send through the service, as the server-event dispatch hands
// it over: "message" (a sealed envelope), "sticker" or "contact_request". Stores
// it, tells the page and the desktop, and sends the automatic reply when due.
// Takes the AppState mutexes one at a time; the envelope is opened before
// storage is locked. What it cannot use is dropped; a message that storage
// cannot write throws UnstoredMessage (see unstored_message.hpp) once the user
// was told. A sticker must be a picture of the service's sticker store (see
// sticker_address.hpp); stickers are kept as unsealed.
void handle_peer_message(const std::shared_ptr<App>& app, const std::string& type,
                         const nlohmann::json& payload);

}  // namespace lumora
