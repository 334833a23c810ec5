#pragma once

#include <optional>
#include <string>
#include <variant>

#include "messaging/encrypted_message.hpp"

namespace lumora {

// What other users send through the service, read once from the service's frame
// into a typed record: the frame handler checks the shape and fills in the service's
// defaults, the peer-message handler proves, stores and announces. Nothing here is
// checked beyond its shape: the sender of an envelope is proven by its signature,
// the sender of the others is who the service relayed it for.

// The service's own names of a relayed message's chat and of the message, which
// pins, replies and reactions use later. Both or neither: the frame handler keeps
// them only when the service gave both, non-empty.
struct ServiceIds {
    std::string chat_id;
    std::string message_id;

    bool operator==(const ServiceIds&) const = default;
};

// A sealed message: the envelope parsed from the frame's "content".
struct IncomingEnvelope {
    EncryptedMessage envelope;
    std::optional<ServiceIds> service_ids;

    bool operator==(const IncomingEnvelope&) const = default;
};

// A sticker: the sender the service names, the sticker's id (empty when the frame
// names none) and the address of its picture, not checked yet.
struct IncomingSticker {
    std::string sender_pk;
    std::string sticker_id;
    std::string sticker_url;

    bool operator==(const IncomingSticker&) const = default;
};

// A request to become a contact; the nickname is "Неизвестный" when the frame
// gives no text.
struct IncomingContactRequest {
    std::string sender_pk;
    std::string nickname;

    bool operator==(const IncomingContactRequest&) const = default;
};

using PeerMessage = std::variant<IncomingEnvelope, IncomingSticker, IncomingContactRequest>;

}  // namespace lumora
