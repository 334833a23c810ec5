#include "org/org_rest_table.hpp"

#include <array>

namespace lumora {
namespace {

using enum OrgValue;
using Body = OrgBody;
using Answer = OrgAnswer;

constexpr std::array<OrgMember, 0> nothing{};

// Query parts.
constexpr std::array page{OrgMember{"limit", "limit", count}, OrgMember{"offset", "offset", count}};
constexpr std::array team_filter{OrgMember{"team_id", "teamId"}};
constexpr std::array calendar_range{OrgMember{"from", "from", optional_text},
                                    OrgMember{"to", "to", optional_text}};

// Body members.
constexpr std::array new_org{OrgMember{"name", "name"}, OrgMember{"slug", "slug", optional_text},
                             OrgMember{"description", "description"},
                             OrgMember{"avatar_url", "avatarUrl"}};
constexpr std::array join_org{OrgMember{"token", "token"}};
constexpr std::array new_team{OrgMember{"name", "name"}, OrgMember{"description", "description"},
                              OrgMember{"is_private", "isPrivate", boolean}};
constexpr std::array new_channel{OrgMember{"team_id", "teamId"}, OrgMember{"name", "name"},
                                 OrgMember{"type", "channelType"},
                                 OrgMember{"is_private", "isPrivate", boolean}};
constexpr std::array new_invite{OrgMember{"role", "role"},
                                OrgMember{"expires_in", "expiresIn", count}};
constexpr std::array new_message{OrgMember{"content", "content"}, OrgMember{"type", "contentType"},
                                 OrgMember{"reply_to_id", "replyToId", optional_text, true}};
constexpr std::array new_reply{OrgMember{"content", "content"},
                               OrgMember{"type", "text", text, false, true}};
constexpr std::array changed_content{OrgMember{"content", "content"}};
constexpr std::array reaction{OrgMember{"emoji", "emoji"}};
constexpr std::array pin{OrgMember{"message_id", "messageId"}};
constexpr std::array rsvp{OrgMember{"status", "status"}};
constexpr std::array broadcast{OrgMember{"type", "msgType"}, OrgMember{"payload", "payload", any}};

constexpr OrgRestCommand get(std::string_view name, std::string_view path,
                             std::span<const OrgMember> query = nothing) {
    return {name, "GET", path, query, Body::none, nothing, {}, Answer::listing};
}

constexpr OrgRestCommand change(std::string_view name, std::string_view method,
                                std::string_view path, std::span<const OrgMember> members,
                                Answer answer) {
    return {name, method, path, nothing, Body::members, members, {}, answer};
}

constexpr OrgRestCommand send_argument(std::string_view name, std::string_view method,
                                       std::string_view path, Answer answer) {
    return {name, method, path, nothing, Body::argument, nothing, "payload", answer};
}

constexpr OrgRestCommand plain(std::string_view name, std::string_view method,
                               std::string_view path, Body body, Answer answer) {
    return {name, method, path, nothing, body, nothing, {}, answer};
}

#define ORG "/api/v1/orgs/{orgId}"
#define CHANNEL ORG "/channels/{channelId}"
#define MESSAGE CHANNEL "/messages/{messageId}"

constexpr std::array commands{
    // Organisations, members, teams, channels and invitations.
    get("server_get_orgs", "/api/v1/orgs"),
    change("server_create_org", "POST", "/api/v1/orgs", new_org, Answer::record),
    change("server_join_org", "POST", "/api/v1/orgs/join", join_org, Answer::record),
    get("server_list_org_members", ORG "/members"),
    get("server_get_org_teams", ORG "/teams"),
    change("server_create_team", "POST", ORG "/teams", new_team, Answer::record),
    get("server_get_org_channels", ORG "/channels", team_filter),
    change("server_create_org_channel", "POST", ORG "/channels", new_channel, Answer::record),
    change("server_create_org_invite", "POST", ORG "/invites", new_invite, Answer::record),

    // Messages, reactions, the pin and threads.
    get("server_get_org_messages", CHANNEL "/messages", page),
    change("server_send_org_message", "POST", CHANNEL "/messages", new_message, Answer::record),
    change("server_edit_org_message", "PUT", MESSAGE, changed_content, Answer::record),
    plain("server_delete_org_message", "DELETE", MESSAGE, Body::none, Answer::nothing),
    change("server_react_org_message", "POST", MESSAGE "/react", reaction, Answer::changed),
    plain("server_unreact_org_message", "DELETE", MESSAGE "/react/{emoji}", Body::none,
          Answer::changed),
    get("server_get_pinned_org_message", CHANNEL "/pin"),
    change("server_pin_org_message", "POST", CHANNEL "/pin", pin, Answer::record),
    plain("server_unpin_org_message", "DELETE", CHANNEL "/pin", Body::none, Answer::nothing),
    get("server_get_org_thread", MESSAGE "/thread", page),
    change("server_send_thread_message", "POST", CHANNEL "/messages/{threadId}/thread", new_reply,
           Answer::record),

    // Tasks.
    get("server_list_org_tasks", CHANNEL "/tasks"),
    send_argument("server_create_org_task", "POST", CHANNEL "/tasks", Answer::record),
    send_argument("server_update_org_task", "PUT", CHANNEL "/tasks/{taskId}", Answer::record),
    plain("server_delete_org_task", "DELETE", CHANNEL "/tasks/{taskId}", Body::none,
          Answer::nothing),

    // Files (the upload is a multipart form of its own).
    get("server_list_channel_files", CHANNEL "/files", page),
    plain("server_delete_org_file", "DELETE", CHANNEL "/files/{fileId}", Body::none,
          Answer::nothing),
    get("server_list_all_org_files", ORG "/files", page),

    // The calendar and the activity feed.
    get("server_list_org_calendar", ORG "/calendar", calendar_range),
    send_argument("server_create_org_calendar_event", "POST", ORG "/calendar", Answer::record),
    send_argument("server_update_org_calendar_event", "PATCH", ORG "/calendar/{eventId}",
                  Answer::record),
    plain("server_delete_org_calendar_event", "DELETE", ORG "/calendar/{eventId}", Body::none,
          Answer::nothing),
    change("server_rsvp_org_calendar_event", "POST", ORG "/calendar/{eventId}/rsvp", rsvp,
           Answer::changed),
    get("server_get_org_activity", ORG "/activity"),
    plain("server_mark_org_activity_read", "POST", ORG "/activity/read", Body::empty_object,
          Answer::nothing),

    // Meetings (the signals go over the WebSocket).
    get("server_get_active_meeting", CHANNEL "/meetings/active"),
    plain("server_start_meeting", "POST", CHANNEL "/meetings", Body::empty_object, Answer::record),
    plain("server_join_meeting", "POST", ORG "/meetings/{meetingId}/join", Body::empty_object,
          Answer::record),
    plain("server_leave_meeting", "POST", ORG "/meetings/{meetingId}/leave", Body::empty_object,
          Answer::nothing),
    plain("server_end_meeting", "POST", ORG "/meetings/{meetingId}/end", Body::empty_object,
          Answer::nothing),
    change("server_send_meeting_broadcast", "POST", ORG "/meetings/{meetingId}/broadcast",
           broadcast, Answer::nothing),
};

#undef MESSAGE
#undef CHANNEL
#undef ORG

}  // namespace

std::span<const OrgRestCommand> org_rest_commands() {
    return commands;
}

}  // namespace lumora
