#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "server/direct_delivery.hpp"

namespace lumora {

class App;
class ServerClient;
class Storage;
struct StoredMessage;

// The service names chats and messages by ids of its own; pins and polls need
// them. A local chat learns its service id from a delivery into it, from the
// direct chat the service opens for its peer, or from a frame of that peer.

// Binds what an accepted post of `message` to `peer_pk` tells: the service chat
// of the message's chat, and the message's own service id. Only for a message of
// the direct chat with that peer: the copies of a group message go into each
// member's chat. Never fails: the delivery stands whatever is learnt of it.
void remember_posted_ids(Storage& storage, const StoredMessage& message, const std::string& peer_pk,
                         const DirectPost& post) noexcept;

// Binds what the service said of a received message: the service chat it came
// in, and the message's service id. The sender's signature proved who sent it,
// and the message is kept in the direct chat with that sender; a chat bound to
// another id keeps it. Never fails: the message stands whatever is learnt of it.
void remember_received_ids(Storage& storage, std::int64_t chat_id, std::int64_t message_id,
                           const std::string& service_chat_id,
                           const std::string& service_message_id) noexcept;

// The local chat a frame of the service chat is about, claimed by `sender_pk`:
// the chat bound to that id when the sender is the user or that chat's peer;
// otherwise, for an id not bound yet, the existing direct chat with the sender,
// bound to it now unless that chat is bound to another id. Absent (and logged)
// when the frame names no chat of the user's. No frame opens a chat: what the
// service says unsealed in a contact's name goes only where the user already
// talks with that contact.
std::optional<std::int64_t> local_chat_of_frame(Storage& storage,
                                                const std::string& service_chat_id,
                                                const std::string& sender_pk,
                                                const std::string& own_pk);

// The service's id of a local chat: the bound one, else (for a direct chat) the
// one the service opens for its peer, bound now. Throws lumora::Error for a chat
// that has none (a group chat, an unknown chat) or when the service cannot be asked.
boost::asio::awaitable<std::string> service_chat_of(std::shared_ptr<App> app,
                                                    std::shared_ptr<ServerClient> client,
                                                    std::int64_t chat_id);

}  // namespace lumora
