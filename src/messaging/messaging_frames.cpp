// The service's frames about chats and contacts, turned into what the rest of the
// program sees: an event to the page, reshaped where needed, or a typed peer
// message for the incoming peer-message handler. Each frame is read here once.
#include "app/app.hpp"
#include "app/frame_handlers.hpp"
#include "app/ui_event_payloads.hpp"
#include "common/json_member.hpp"
#include "common/log.hpp"
#include "messaging/encrypted_message.hpp"
#include "messaging/peer_message.hpp"
#include "messaging/registration.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

using nlohmann::json;

// The service's names of the chat and the message, for pins of it later: both or none.
std::optional<ServiceIds> service_ids_of(const json& payload) {
    ServiceIds ids{.chat_id = text_member(payload, "chat_id", ""),
                   .message_id = text_member(payload, "message_id", "")};
    if (ids.chat_id.empty() || ids.message_id.empty())
        return std::nullopt;
    return ids;
}

void relayed_message(const std::shared_ptr<App>& app, const json& payload,
                     const PeerMessageHandler& peer_message) {
    const std::string sender_pk = text_member(payload, "sender_pk", "");
    if (sender_pk.empty())
        return;
    const std::string content = text_member(payload, "content", "");
    const std::string type = text_member(payload, "type", "text");
    if (type == "gift") {
        emit_to_ui(*app, page_events::gift_received, {.frame = payload});
    } else if (type == "sticker") {
        peer_message(app, IncomingSticker{.sender_pk = sender_pk,
                                          .sticker_id = text_member(payload, "sticker_id", ""),
                                          .sticker_url = content});
    } else if (type == "nudge") {
        // Only someone the user keeps as a contact may shake the window.
        if (app->app_state().storage.lock()->is_known_unblocked_contact(sender_pk))
            emit_to_ui(*app, page_events::nudge, {.sender_pk = sender_pk});
    } else {
        EncryptedMessage envelope;
        try {
            envelope = envelope_from_json_text(content);
        } catch (const std::exception&) {
            return;  // not a sealed message
        }
        peer_message(app, IncomingEnvelope{.envelope = std::move(envelope),
                                           .service_ids = service_ids_of(payload)});
    }
}

void presence(const std::shared_ptr<App>& app, std::string_view, const json& payload) {
    const std::string user_pk = text_member(payload, "user_pk", "");
    if (user_pk.empty())
        return;
    emit_to_ui(*app, page_events::contact_status,
               {.avatar = "",
                .pk = user_pk,
                .status = text_member(payload, "status", "offline"),
                .status_text = ""});
}

// The requester learns that the peer accepted: only a key the user asked for
// becomes a contact, so a peer cannot add itself by claiming acceptance.
void contact_accepted(const std::shared_ptr<App>& app, std::string_view, const json& payload) {
    const std::string from_pk = text_member(payload, "from_pk", "");
    if (from_pk.empty())
        return;
    const std::string nickname = text_member(payload, "nickname", "");
    try {
        auto storage = app->app_state().storage.lock();
        if (storage->has_pending_outgoing_request(from_pk)) {
            Contact contact;
            contact.public_key = from_pk;
            contact.nickname = nickname;
            contact.status = "offline";
            contact.added_at = app->sleeper().unix_now();
            storage->upsert_contact(contact);
            storage->set_request_status(from_pk, "accepted");
        }
    } catch (const std::exception& error) {
        log::server()->warn("Cannot store the accepted contact: {}", error.what());
    }
    emit_to_ui(*app, page_events::contact_accepted, {.nickname = nickname, .pk = from_pk});
}

void contact_request(const std::shared_ptr<App>& app, const json& payload,
                     const PeerMessageHandler& peer_message) {
    const std::string from_pk = text_member(payload, "from_pk", "");
    if (from_pk.empty())
        return;
    peer_message(
        app, IncomingContactRequest{.sender_pk = from_pk,
                                    .nickname = text_member(payload, "nickname", "Неизвестный")});
}

}  // namespace

void register_messaging_frames(FrameHandlers& frames, PeerMessageHandler peer_message) {
    frames.add("message", [peer_message](const std::shared_ptr<App>& app, std::string_view,
                                         const json& payload) {
        relayed_message(app, payload, peer_message);
    });
    frames.add("presence", presence);
    frames.add("contact_accept", contact_accepted);
    frames.add("contact_request", [peer_message](const std::shared_ptr<App>& app, std::string_view,
                                                 const json& payload) {
        contact_request(app, payload, peer_message);
    });
    frames.add_pass_through("read", page_events::read_receipt_server);
    frames.add_pass_through("gift", page_events::gift_received);
}

}  // namespace lumora
