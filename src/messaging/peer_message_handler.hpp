#pragma once

#include <memory>

#include "messaging/peer_message.hpp"

namespace lumora {

class App;

// What other users send through the service, as the frame handler read it: a
// sealed envelope, a sticker or a contact request. Stores it, tells the page and
// the desktop, and sends the automatic reply when due. An envelope is proven by
// its signature before anything else and opened before storage is locked; the
// AppState mutexes are taken one at a time. What it cannot use (an envelope not
// proven or the user's own, a sticker that is no picture of the service's
// sticker store (see sticker_address.hpp), a message without a sender) is
// dropped; stickers are kept as unsealed. A message that storage cannot write
// throws UnstoredMessage (see unstored_message.hpp) once the user was told.
void handle_peer_message(const std::shared_ptr<App>& app, const PeerMessage& message);

}  // namespace lumora
