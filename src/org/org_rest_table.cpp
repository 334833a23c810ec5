/*
 * Describes the organisation's REST calls as constant rows, so that a command is added as data and
 * not as a handler function. Small RestMember arrays list the query or body fields, four builder
 * functions fill in the settings that a family of rows shares, and the commands array joins the
 * two with a path. register_org_rest_commands passes that array on; no request is sent from here.
 * The rows refer to the member arrays through spans, so those arrays must stay at namespace scope,
 * where they live as long as the program.
 */
#include "org/org_rest_table.hpp"

#include <span>
#include <string_view>

#include "org/org_answers.hpp"
#include "server/rest_command.hpp"

namespace lumora {
namespace {

// Query parts.
constexpr RestMember page[] = {{.name = "limit", .key = "limit", .kind = ArgKind::count},
                               {.name = "offset", .key = "offset", .kind = ArgKind::count}};
// `name` is what goes to the service and `key` is the command argument it is read from: the
// argument `teamId` goes out as `team_id`. Changing one side does not change the other.
constexpr RestMember team_filter[] = {{.name = "team_id", .key = "teamId"}};
// Both ends are optional text, so a caller may give one bound, both or neither.
constexpr RestMember calendar_range[] = {
    {.name = "from", .key = "from", .kind = ArgKind::optional_text},
    {.name = "to", .key = "to", .kind = ArgKind::optional_text}};

// Body members.
constexpr RestMember new_org[] = {{.name = "name", .key = "name"},
                                  {.name = "slug", .key = "slug", .kind = ArgKind::optional_text},
                                  {.name = "description", .key = "description"},
                                  {.name = "avatar_url", .key = "avatarUrl"}};
// The organisation is not in the path of this call, so the token is all the request carries to
// identify it.
constexpr RestMember join_org[] = {{.name = "token", .key = "token"}};
constexpr RestMember new_team[] = {
    {.name = "name", .key = "name"},
    {.name = "description", .key = "description"},
    {.name = "is_private", .key = "isPrivate", .kind = ArgKind::boolean}};
// The argument is called `channelType` while the service's member is plain `type`, so the two
// cannot be derived from each other by changing case.
constexpr RestMember new_channel[] = {
    {.name = "team_id", .key = "teamId"},
    {.name = "name", .key = "name"},
    {.name = "type", .key = "channelType"},
    {.name = "is_private", .key = "isPrivate", .kind = ArgKind::boolean}};
// `expires_in` is read as a count, unlike `role`, which keeps the default argument kind.
constexpr RestMember new_invite[] = {
    {.name = "role", .key = "role"},
    {.name = "expires_in", .key = "expiresIn", .kind = ArgKind::count}};
// An absent `replyToId` drops `reply_to_id` from the body altogether; the other optional members
// in this table keep the default treatment of absence.
constexpr RestMember new_message[] = {{.name = "content", .key = "content"},
                                      {.name = "type", .key = "contentType"},
                                      {.name = "reply_to_id",
                                       .key = "replyToId",
                                       .kind = ArgKind::optional_text,
                                       .when_absent = WhenAbsent::left_out}};
// `type` has no key because its value is fixed: a thread reply goes out as "text" and, unlike a
// channel message, takes no `contentType` argument.
constexpr RestMember new_reply[] = {{.name = "content", .key = "content"},
                                    {.name = "type", .kind = ArgKind::fixed, .text = "text"}};
// An edit sends the content alone, so the message's type and reply target are not part of the
// request.
constexpr RestMember changed_content[] = {{.name = "content", .key = "content"}};
constexpr RestMember reaction[] = {{.name = "emoji", .key = "emoji"}};
constexpr RestMember pin[] = {{.name = "message_id", .key = "messageId"}};
constexpr RestMember rsvp[] = {{.name = "status", .key = "status"}};
// `payload` uses the kind `any`, so its shape is left to the page and is not described here.
constexpr RestMember broadcast[] = {{.name = "type", .key = "msgType"},
                                    {.name = "payload", .key = "payload", .kind = ArgKind::any}};

// A change refused by the service fails with the service's own words.
constexpr RestTexts change_texts{.refusal_form = RefusalForm::error_member};

// A reading: the reply's `data` whatever the status.
constexpr RestCommand get(std::string_view name, std::string_view path,
                          std::span<const RestMember> query = {}) {
    // Fields not named here keep the defaults of RestCommand. That includes `texts`: change_texts
    // is for the other three builders, since a reading is not failed by its status.
    return {.name = name,
            .method = "GET",
            .path = path,
            .query = query,
            .not_connected = org_not_connected,
            .answer = rest_answer::data};
}

// For calls whose body is built from listed members. The reader is a parameter because the rows
// differ: creating a team answers `record`, a reaction `data` and a meeting broadcast `nothing`.
constexpr RestCommand change(std::string_view name, std::string_view method, std::string_view path,
                             std::span<const RestMember> members, AnswerReader answer) {
    return {.name = name,
            .method = method,
            .path = path,
            .body = RestBody::members,
            .members = members,
            .not_connected = org_not_connected,
            .texts = change_texts,
            .answer = answer};
}

// The argument `payload` is itself the request body, so no member list is needed and the fields of
// a task or calendar event are not checked against this table. Both creating and updating answer
// the record.
constexpr RestCommand send_argument(std::string_view name, std::string_view method,
                                    std::string_view path) {
    return {.name = name,
            .method = method,
            .path = path,
            .body = RestBody::argument,
            .body_argument = "payload",
            .not_connected = org_not_connected,
            .texts = change_texts,
            .answer = rest_answer::record};
}

// For changes that take no input beyond the path. `body` is `none` for the deletions and
// `empty_object` for the POST rows, which therefore still send a JSON object.
constexpr RestCommand plain(std::string_view name, std::string_view method, std::string_view path,
                            RestBody body, AnswerReader answer) {
    return {.name = name,
            .method = method,
            .path = path,
            .body = body,
            .not_connected = org_not_connected,
            .texts = change_texts,
            .answer = answer};
}

using enum RestBody;
using rest_answer::data;
using rest_answer::nothing;
using rest_answer::record;

// These are macros because adjacent string literals join at compile time, which string_view
// constants cannot do. They are undefined after the table so that such short names do not reach
// later code.
#define ORG "/api/v1/orgs/{orgId}"
// Builds on ORG, so a row using it needs both the `orgId` and the `channelId` argument.
#define CHANNEL ORG "/channels/{channelId}"
// MESSAGE "/react" becomes "/api/v1/orgs/{orgId}/channels/{channelId}/messages/{messageId}/react".
#define MESSAGE CHANNEL "/messages/{messageId}"

// The names in braces are command arguments, spelled as the page sends them. The thread reply
// writes its path out with `{threadId}` because MESSAGE would demand an argument called
// `messageId`. The first string of a row is the name the page calls, so renaming it breaks the
// caller.
constexpr RestCommand commands[] = {
    // Organisations, members, teams, channels and invitations.
    get("server_get_orgs", "/api/v1/orgs"),
    change("server_create_org", "POST", "/api/v1/orgs", new_org, record),
    change("server_join_org", "POST", "/api/v1/orgs/join", join_org, record),
    get("server_list_org_members", ORG "/members"),
    get("server_get_org_teams", ORG "/teams"),
    change("server_create_team", "POST", ORG "/teams", new_team, record),
    get("server_get_org_channels", ORG "/channels", team_filter),
    change("server_create_org_channel", "POST", ORG "/channels", new_channel, record),
    change("server_create_org_invite", "POST", ORG "/invites", new_invite, record),

    // Messages, reactions, the pin and threads.
    get("server_get_org_messages", CHANNEL "/messages", page),
    change("server_send_org_message", "POST", CHANNEL "/messages", new_message, record),
    change("server_edit_org_message", "PUT", MESSAGE, changed_content, record),
    plain("server_delete_org_message", "DELETE", MESSAGE, none, nothing),
    change("server_react_org_message", "POST", MESSAGE "/react", reaction, data),
    plain("server_unreact_org_message", "DELETE", MESSAGE "/react/{emoji}", none, data),
    get("server_get_pinned_org_message", CHANNEL "/pin"),
    change("server_pin_org_message", "POST", CHANNEL "/pin", pin, record),
    plain("server_unpin_org_message", "DELETE", CHANNEL "/pin", none, nothing),
    get("server_get_org_thread", MESSAGE "/thread", page),
    change("server_send_thread_message", "POST", CHANNEL "/messages/{threadId}/thread", new_reply,
           record),

    // Tasks.
    get("server_list_org_tasks", CHANNEL "/tasks"),
    send_argument("server_create_org_task", "POST", CHANNEL "/tasks"),
    send_argument("server_update_org_task", "PUT", CHANNEL "/tasks/{taskId}"),
    plain("server_delete_org_task", "DELETE", CHANNEL "/tasks/{taskId}", none, nothing),

    // Files (the upload is a multipart form of its own).
    get("server_list_channel_files", CHANNEL "/files", page),
    plain("server_delete_org_file", "DELETE", CHANNEL "/files/{fileId}", none, nothing),
    get("server_list_all_org_files", ORG "/files", page),

    // The calendar and the activity feed.
    get("server_list_org_calendar", ORG "/calendar", calendar_range),
    send_argument("server_create_org_calendar_event", "POST", ORG "/calendar"),
    send_argument("server_update_org_calendar_event", "PATCH", ORG "/calendar/{eventId}"),
    plain("server_delete_org_calendar_event", "DELETE", ORG "/calendar/{eventId}", none, nothing),
    change("server_rsvp_org_calendar_event", "POST", ORG "/calendar/{eventId}/rsvp", rsvp, data),
    get("server_get_org_activity", ORG "/activity"),
    plain("server_mark_org_activity_read", "POST", ORG "/activity/read", empty_object, nothing),

    // Meetings (the signals go over the WebSocket).
    get("server_get_active_meeting", CHANNEL "/meetings/active"),
    plain("server_start_meeting", "POST", CHANNEL "/meetings", empty_object, record),
    plain("server_join_meeting", "POST", ORG "/meetings/{meetingId}/join", empty_object, record),
    plain("server_leave_meeting", "POST", ORG "/meetings/{meetingId}/leave", empty_object, nothing),
    plain("server_end_meeting", "POST", ORG "/meetings/{meetingId}/end", empty_object, nothing),
    change("server_send_meeting_broadcast", "POST", ORG "/meetings/{meetingId}/broadcast",
           broadcast, nothing),
};

#undef MESSAGE
#undef CHANNEL
#undef ORG

}  // namespace

// A new row in the table needs no change here, because the array is passed whole.
void register_org_rest_commands(CommandHandlers& handlers) {
    register_rest_commands(handlers, commands);
}

}  // namespace lumora
