#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace lumora {

class App;

// Answers a peer's message while the user is away or does not want to be
// disturbed, with the stored away or do-not-disturb text (else its default): at
// most once per peer in ten minutes, never to a peer the user is hidden from, and
// never to a `received_text` that is itself an automatic reply (a default text or
// one of the user's own): two absent users' programs would answer each other.
// The reply is stored in the peer's chat as sent and, when a server client
// exists, posted sealed outside the outbox. Takes the AppState mutexes one at a
// time; never fails: a reply that cannot be sealed, or lacks its chat, is not sent.
void send_auto_reply(const std::shared_ptr<App>& app, const std::string& peer_pk,
                     std::string_view received_text);

}  // namespace lumora
