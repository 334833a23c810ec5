/*
 * Relays three kinds of meeting frames to the page through one handler, which drops malformed
 * payloads silently.
 */
#include "org/meeting_broadcast_frames.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "app/frame_handlers.hpp"
#include "app/ui_event_payloads.hpp"

namespace lumora {
namespace {

using nlohmann::json;

void meeting_broadcast(const std::shared_ptr<App>& app, std::string_view type,
                       const json& payload) {
    if (!payload.is_object())
        return;
    const auto sender = payload.find("sender_pk");
    if (sender == payload.end() || !sender->is_string() ||
        sender->get_ref<const std::string&>().empty())
        return;
    json relayed = payload;
    // Overwrites any `from_pk` already in the payload, so the page sees the checked `sender_pk`
    // there. The payload is const, hence the copy.
    relayed["from_pk"] = *sender;
    emit_to_ui(*app, page_events::org_meeting, {.payload = relayed, .type = std::string(type)});
}

}  // namespace

void register_meeting_broadcast_frames(FrameHandlers& frames) {
    for (const char* type : {"org_meeting_hand", "org_meeting_reaction", "org_meeting_chat"})
        frames.add(type, meeting_broadcast);
}

}  // namespace lumora
