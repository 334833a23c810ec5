/*
 * Relays short-lived organisation frames from one client to others without storing anything.
 * handle_org_frame picks the relay by type; both relays first resolve the organisation through
 * sender_org, which also demands that the sender has a role in it, and then build a new frame from
 * checked fields plus the sender's key. A frame that fails a check is dropped silently, so the
 * client gets no error.
 */
#include "org_frames.hpp"

#include <algorithm>
#include <array>

namespace lumora::devserver {
namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 3> meeting_signals{"org_meeting_offer", "org_meeting_answer",
                                                          "org_meeting_ice"};

// Gives an empty string for a member that is missing or not a string, so malformed input simply
// fails the lookup that follows instead of throwing.
std::string text_member(const json& payload, const char* name) {
    const auto it = payload.find(name);
    return it != payload.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Null both for an unknown organisation and for a sender without a role in it; callers treat the
// two alike.
Organisation* sender_org(ServiceState& state, const json& payload, const std::string& sender_pk) {
    const auto org = state.org_workspace.orgs.find(text_member(payload, "org_id"));
    if (org == state.org_workspace.orgs.end() || !org->second.role_of(sender_pk))
        return nullptr;
    return &org->second;
}

void relay_typing(ServiceState& state, const std::string& sender_pk, const json& payload) {
    Organisation* org = sender_org(state, payload, sender_pk);
    if (!org || !org->channels.contains(text_member(payload, "channel_id")))
        return;
    const auto is_typing = payload.find("is_typing");
    // Only an explicit false means that typing stopped: a missing is_typing, or a non-boolean such
    // as "no", is sent as true.
    json frame{{"org_id", org->id},
               {"channel_id", text_member(payload, "channel_id")},
               {"is_typing",
                is_typing == payload.end() || !is_typing->is_boolean() || is_typing->get<bool>()},
               {"nickname", text_member(payload, "nickname")},
               {"sender_pk", sender_pk}};
    tell_members(state, *org, "org_typing", frame, &sender_pk);
}

// Between two participants of one running meeting only.
void relay_signal(ServiceState& state, std::string_view type, const std::string& sender_pk,
                  const json& payload) {
    Organisation* org = sender_org(state, payload, sender_pk);
    if (!org)
        return;
    const auto meeting = org->meetings.find(text_member(payload, "meeting_id"));
    const std::string to_pk = text_member(payload, "to_pk");
    if (meeting == org->meetings.end() || meeting->second.ended || to_pk == sender_pk)
        return;
    const auto& participants = meeting->second.participants;
    // Checked for both ends, so membership of the organisation alone is not enough to signal into
    // a meeting.
    const auto takes_part = [&](const std::string& key) {
        return std::find(participants.begin(), participants.end(), key) != participants.end();
    };
    if (!takes_part(sender_pk) || !takes_part(to_pk))
        return;
    const auto data = payload.find("data");
    // The data member is passed on uninterpreted, or as null when absent. Other members of the
    // payload are not forwarded.
    json frame{{"org_id", org->id},
               {"meeting_id", meeting->second.id},
               {"from_pk", sender_pk},
               {"data", data == payload.end() ? json(nullptr) : *data}};
    state.relay.send_live(to_pk, type, frame);
}

}  // namespace

// True means the type belongs here, even if the frame was then dropped.
bool handle_org_frame(ServiceState& state, const std::string& sender_pk, std::string_view type,
                      const json& payload) {
    if (type == "org_typing") {
        relay_typing(state, sender_pk, payload);
        return true;
    }
    if (std::find(meeting_signals.begin(), meeting_signals.end(), type) != meeting_signals.end()) {
        relay_signal(state, type, sender_pk, payload);
        return true;
    }
    return false;
}

}  // namespace lumora::devserver
