#include "messaging/server_event_dispatch.hpp"

#include <algorithm>
#include <array>

#include "app/app.hpp"
#include "common/log.hpp"
#include "messaging/encrypted_message.hpp"
#include "server/ui_events.hpp"

namespace lumora {
namespace {

using nlohmann::json;

// Types passed to the UI with the payload unchanged, under the type's name with
// every "_" turned into "-".
constexpr std::array<std::string_view, 19> pass_through_types = {
    "typing",
    "call_invite",
    "call_answer",
    "call_ice",
    "call_hangup",
    "pin_update",
    "poll_update",
    "org_typing",
    "org_message",
    "org_message_updated",
    "org_message_deleted",
    "org_reaction",
    "org_pin_update",
    "org_file_uploaded",
    "org_file_deleted",
    "org_calendar_created",
    "org_calendar_updated",
    "org_calendar_deleted",
    "org_calendar_rsvp",
};

struct WrappedType {
    std::string_view type;
    const char* event;
};

// Types passed as {type, payload} under a shared event.
constexpr std::array<WrappedType, 10> wrapped_types = {{
    {"org_task_created", "org-task-update"},
    {"org_task_updated", "org-task-update"},
    {"org_task_deleted", "org-task-update"},
    {"org_meeting_started", "org-meeting-update"},
    {"org_meeting_join", "org-meeting-update"},
    {"org_meeting_leave", "org-meeting-update"},
    {"org_meeting_ended", "org-meeting-update"},
    {"org_meeting_offer", "org-meeting-signal"},
    {"org_meeting_answer", "org-meeting-signal"},
    {"org_meeting_ice", "org-meeting-signal"},
}};

// A payload member read as text: its string value, or the default when the payload
// is no object, lacks the member or holds something else there.
std::string text_member(const json& payload, const char* name, const std::string& fallback) {
    if (!payload.is_object())
        return fallback;
    const auto it = payload.find(name);
    return it != payload.end() && it->is_string() ? it->get<std::string>() : fallback;
}

std::string event_name(std::string_view type) {
    std::string name(type);
    std::replace(name.begin(), name.end(), '_', '-');
    return name;
}

void hand_over(const std::shared_ptr<App>& app, const PeerMessageHandler& peer_message,
               const std::string& type, const json& payload) {
    if (peer_message) {
        peer_message(app, type, payload);
    } else {
        log::server()->debug("No handler for the peer message of type {}", type);
    }
}

void relayed_message(const std::shared_ptr<App>& app, const json& payload,
                     const PeerMessageHandler& peer_message) {
    const std::string sender_pk = text_member(payload, "sender_pk", "");
    if (sender_pk.empty())
        return;
    const std::string content = text_member(payload, "content", "");
    const std::string type = text_member(payload, "type", "text");
    if (type == "gift") {
        emit_to_ui(*app, "gift-received", payload);
    } else if (type == "sticker") {
        const auto it = payload.find("sticker_id");
        const json sticker_id = it != payload.end() && it->is_string() ? *it : json(nullptr);
        hand_over(app, peer_message, "sticker",
                  {{"sender_pk", sender_pk}, {"sticker_id", sticker_id}, {"sticker_url", content}});
    } else if (type == "nudge") {
        emit_to_ui(*app, "nudge", {{"sender_pk", sender_pk}});
    } else {
        json envelope;
        try {
            envelope = envelope_to_json_value(envelope_from_json_text(content));
        } catch (const std::exception&) {
            return;  // not a sealed message
        }
        hand_over(app, peer_message, "message", envelope);
    }
}

// The requester learns that the peer accepted: only a key the user asked for
// becomes a contact, so a peer cannot add itself by claiming acceptance.
void contact_accepted(const std::shared_ptr<App>& app, const json& payload) {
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
    emit_to_ui(*app, "contact-accepted", {{"nickname", nickname}, {"pk", from_pk}});
}

}  // namespace

void handle_server_event(const std::shared_ptr<App>& app, std::string_view frame,
                         const PeerMessageHandler& peer_message) {
    const json envelope = json::parse(frame, nullptr, false);
    if (!envelope.is_object())
        return;
    const auto type_it = envelope.find("type");
    const auto payload_it = envelope.find("payload");
    if (type_it == envelope.end() || !type_it->is_string() || payload_it == envelope.end())
        return;
    const std::string type = type_it->get<std::string>();
    const json& payload = *payload_it;

    if (type == "message") {
        relayed_message(app, payload, peer_message);
    } else if (type == "presence") {
        const std::string user_pk = text_member(payload, "user_pk", "");
        if (user_pk.empty())
            return;
        emit_to_ui(*app, "contact-status",
                   {{"avatar", ""},
                    {"pk", user_pk},
                    {"status", text_member(payload, "status", "offline")},
                    {"status_text", ""}});
    } else if (type == "contact_accept") {
        contact_accepted(app, payload);
    } else if (type == "contact_request") {
        const std::string from_pk = text_member(payload, "from_pk", "");
        if (from_pk.empty())
            return;
        hand_over(app, peer_message, "contact_request",
                  {{"nickname", text_member(payload, "nickname", "Неизвестный")},
                   {"sender_pk", from_pk}});
    } else if (type == "read") {
        emit_to_ui(*app, "read-receipt-server", payload);
    } else if (type == "gift") {
        emit_to_ui(*app, "gift-received", payload);
    } else if (type == "ping") {
        // WebSocket pings are answered by the connection itself.
    } else if (std::find(pass_through_types.begin(), pass_through_types.end(), type) !=
               pass_through_types.end()) {
        emit_to_ui(*app, event_name(type), payload);
    } else if (const auto wrapped =
                   std::find_if(wrapped_types.begin(), wrapped_types.end(),
                                [&](const WrappedType& entry) { return entry.type == type; });
               wrapped != wrapped_types.end()) {
        emit_to_ui(*app, wrapped->event, {{"payload", payload}, {"type", type}});
    } else {
        log::server()->debug("Unknown server WS event: {}", type);
    }
}

}  // namespace lumora
