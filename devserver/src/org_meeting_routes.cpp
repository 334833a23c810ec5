// Meetings of an organisation channel: start, join, leave, end, the active one, and
// the broadcasts to its participants.
#include <algorithm>
#include <array>

#include "json_io.hpp"
#include "org_state.hpp"
#include "routes.hpp"

namespace lumora::devserver {
namespace {

using nlohmann::json;

// The types a participant may send through broadcast; anything else is refused, so a client cannot
// use that route to imitate service frames such as org_meeting_ended.
constexpr std::array<std::string_view, 3> broadcast_types{
    "org_meeting_hand", "org_meeting_reaction", "org_meeting_chat"};

// Holds references into the service state and owns nothing, so changes made through it are changes
// to the stored meeting. Use it only within the request that obtained it.
struct MeetingAccess {
    const Account& account;
    Organisation& org;
    OrgMeeting& meeting;
};

// Expects the organisation id in params[0] and the meeting id in params[1]. Ended meetings stay in
// the map with their flag set, so they are filtered here and answered with the same 404 as unknown
// ones.
MeetingAccess meeting_access(ServiceState& state, const HttpRequest& request,
                             const PathParams& params) {
    const auto [account, org] = org_caller(state, request, params[0]);
    const auto it = org.meetings.find(params[1]);
    if (it == org.meetings.end() || it->second.ended)
        throw ApiError(404, "meeting not found or over");
    return MeetingAccess{account, org, it->second};
}

// Searches all meetings of the organisation, ended ones included, and gives null when none is
// running. The first match is enough because start refuses a second running meeting in the same
// channel.
OrgMeeting* active_meeting(Organisation& org, const std::string& channel_id) {
    for (auto& [id, meeting] : org.meetings) {
        if (meeting.channel_id == channel_id && !meeting.ended)
            return &meeting;
    }
    return nullptr;
}

// Addresses the organisation's members rather than just the participants, so that people outside
// the meeting can follow its state too. Call it after the change, since the frame is built from
// the meeting as it stands.
void tell_meeting(ServiceState& state, const Organisation& org, std::string_view type,
                  const OrgMeeting& meeting) {
    tell_members(state, org, type, meeting_json(state, meeting));
}

bool takes_part(const OrgMeeting& meeting, const std::string& public_key) {
    return std::find(meeting.participants.begin(), meeting.participants.end(), public_key) !=
           meeting.participants.end();
}

HttpResponse get_active(ServiceState& state, const HttpRequest& request, const PathParams& params) {
    const auto [account, org] = org_caller(state, request, params[0]);
    const OrgMeeting* meeting = active_meeting(org, org_channel(org, params[1]).id);
    // No running meeting is a normal answer here, data being null, and not a 404.
    return json_response(json{{"data", meeting ? meeting_json(state, *meeting) : json(nullptr)}});
}

HttpResponse start(ServiceState& state, const HttpRequest& request, const PathParams& params) {
    const auto [account, org] = org_caller(state, request, params[0]);
    require_full_member(org, account.public_key);
    const OrgChannel& channel = org_channel(org, params[1]);
    // This check keeps the rule of one running meeting per channel that active_meeting relies on.
    if (active_meeting(org, channel.id))
        throw ApiError(409, "a meeting is already running in this channel");
    // The creator is the first participant, so a new meeting is never empty and needs no separate
    // join.
    OrgMeeting meeting{state.next_id(), channel.id, account.public_key, {account.public_key}};
    // The key is copied from meeting.id before the meeting is moved, because a pair initialises
    // its first member before its second. The local meeting is moved from afterwards, so the code
    // below uses the stored one.
    const OrgMeeting& stored = org.meetings.emplace(meeting.id, std::move(meeting)).first->second;
    tell_meeting(state, org, "org_meeting_started", stored);
    return json_response(json{{"data", meeting_json(state, stored)}});
}

// Joining twice is harmless: the second call adds no duplicate, tells nobody and returns the
// current meeting.
HttpResponse join(ServiceState& state, const HttpRequest& request, const PathParams& params) {
    MeetingAccess access = meeting_access(state, request, params);
    if (!takes_part(access.meeting, access.account.public_key)) {
        access.meeting.participants.push_back(access.account.public_key);
        tell_meeting(state, access.org, "org_meeting_join", access.meeting);
    }
    return json_response(json{{"data", meeting_json(state, access.meeting)}});
}

// The flag and the emptied list are set before the broadcast so that the frame shows the final
// state. From then on meeting_access rejects the meeting.
void end_meeting(ServiceState& state, MeetingAccess& access) {
    access.meeting.ended = true;
    access.meeting.participants.clear();
    tell_meeting(state, access.org, "org_meeting_ended", access.meeting);
}

HttpResponse leave(ServiceState& state, const HttpRequest& request, const PathParams& params) {
    MeetingAccess access = meeting_access(state, request, params);
    if (!takes_part(access.meeting, access.account.public_key))
        throw ApiError(409, "not in this meeting");
    // With participants A and B, A leaving sends org_meeting_leave with B remaining; B leaving
    // then empties the list and sends org_meeting_ended instead. The creator leaving does not end
    // the meeting for the others.
    std::erase(access.meeting.participants, access.account.public_key);
    // The last one out ends it.
    if (access.meeting.participants.empty())
        end_meeting(state, access);
    else
        tell_meeting(state, access.org, "org_meeting_leave", access.meeting);
    return ok_response();
}

HttpResponse end(ServiceState& state, const HttpRequest& request, const PathParams& params) {
    MeetingAccess access = meeting_access(state, request, params);
    // Tests who created the meeting, not who is in it, so a creator who has already left can still
    // end it for those remaining.
    if (access.meeting.created_by != access.account.public_key)
        throw ApiError(403, "only the member who started the meeting can end it");
    end_meeting(state, access);
    return ok_response();
}

HttpResponse broadcast(ServiceState& state, const HttpRequest& request, const PathParams& params) {
    MeetingAccess access = meeting_access(state, request, params);
    const json body = object_body(request);
    const std::string type = required_string(body, "type");
    if (std::find(broadcast_types.begin(), broadcast_types.end(), type) == broadcast_types.end())
        throw ApiError(400,
                       "type must be org_meeting_hand, org_meeting_reaction or org_meeting_chat");
    const auto payload = body.find("payload");
    if (payload == body.end() || !payload->is_object())
        throw ApiError(400, "payload must be an object");
    if (!takes_part(access.meeting, access.account.public_key))
        throw ApiError(403, "not in this meeting");
    // The receivers learn the sender from the service, not from what it wrote.
    json relayed = *payload;
    // Written after the copy, so these two values replace any meeting_id or sender_pk the client
    // put into its payload.
    relayed["meeting_id"] = access.meeting.id;
    relayed["sender_pk"] = access.account.public_key;
    // The sender gets no copy of its own frame. Alone in the meeting, it still receives an ok
    // although nothing was sent.
    for (const std::string& participant : access.meeting.participants) {
        if (participant != access.account.public_key)
            state.relay.send_live(participant, type, relayed);
    }
    return ok_response();
}

}  // namespace

// The placeholders fill params from left to right: the organisation comes first, then the channel
// or the meeting, as the handlers index them.
void add_org_meeting_routes(Router& router, ServiceState& state) {
    router.add("GET", "/api/v1/orgs/{}/channels/{}/meetings/active", on_state(state, get_active));
    router.add("POST", "/api/v1/orgs/{}/channels/{}/meetings", on_state(state, start));
    router.add("POST", "/api/v1/orgs/{}/meetings/{}/join", on_state(state, join));
    router.add("POST", "/api/v1/orgs/{}/meetings/{}/leave", on_state(state, leave));
    router.add("POST", "/api/v1/orgs/{}/meetings/{}/end", on_state(state, end));
    router.add("POST", "/api/v1/orgs/{}/meetings/{}/broadcast", on_state(state, broadcast));
}

}  // namespace lumora::devserver
