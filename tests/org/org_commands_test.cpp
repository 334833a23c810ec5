/*
 * Runs one table of organisation commands against a scripted service, so that each row states the
 * arguments a command takes, the request it must send and the form in which it must answer. The
 * first test checks the request and the successful answer, the second walks each row through
 * refusals and unusable replies, and the last two check that nothing is sent without a session or
 * with bad arguments. A scripted reply has to be in place before the command that uses it runs.
 * The recorded requests are shared between rows, so they are taken out before the next row looks
 * at them.
 */
#include <gtest/gtest.h>

#include "support/service_fixture.hpp"

namespace lumora::testing {
namespace {

using devserver::ScriptedAnswer;
using nlohmann::json;
using nlohmann::ordered_json;

// How a command answers what the service replied.
enum class Form {
    listing,  // `data` whatever the status
    record,   // `data`, which must be an object; a refusal fails
    changed,  // `data` as it is; a refusal fails
    nothing,  // null; a refusal fails
};

// One row of the table. A command may have several rows when an optional argument changes its
// request, as with server_create_org with and without a slug.
struct OrgCase {
    const char* command;
    // Arguments use camelCase names while the request bodies use snake_case, so avatarUrl is sent
    // as avatar_url. Optional arguments differ in how their absence is sent: a missing slug goes
    // out as null, a missing replyToId leaves reply_to_id out of the body, and a null `from`
    // leaves the parameter out of the calendar query.
    json args;
    const char* method;
    // Compared as sent, without decoding, so the encoding itself is under test. In a path "o/1"
    // must become o%2F1, and the emoji becomes its four UTF-8 bytes, %F0%9F%91%8D. In a query the
    // team id "a b&c=d" must become a+b%26c%3Dd, with the blank as a plus sign. The limit
    // 4294967295 is the largest 32-bit unsigned value and must arrive unchanged.
    const char* target;  // raw path and query
    // Null and an empty object mean different things here. The GET and DELETE rows have null and
    // must send no body, while a POST with nothing to say, such as starting a meeting, must still
    // send {}.
    json body;           // null: no body at all
    // The form cannot be derived from the method: removing a reaction is a DELETE that answers
    // with `data`, and leaving a meeting is a POST that answers null.
    Form form;
};

// Passed as the payload and expected back unchanged as the body. The null due_date must survive,
// because it has to reach the service as an explicit null and not as a missing key.
const json task{{"title", "T"}, {"priority", "high"}, {"due_date", nullptr}};
// The nested array checks that a payload is forwarded whole, not only its plain top-level values.
const json event{{"title", "E"}, {"attendee_pks", {"k1", "k2"}}};

// Every organisation command that is one REST call, with ids that need encoding.
const OrgCase cases[] = {
    {"server_get_orgs", json::object(), "GET", "/api/v1/orgs", nullptr, Form::listing},
    {"server_create_org",
     {{"name", "Acme"}, {"description", ""}, {"avatarUrl", ""}},
     "POST",
     "/api/v1/orgs",
     {{"name", "Acme"}, {"slug", nullptr}, {"description", ""}, {"avatar_url", ""}},
     Form::record},
    {"server_create_org",
     {{"name", "Acme"}, {"slug", "acme"}, {"description", "d"}, {"avatarUrl", "u"}},
     "POST",
     "/api/v1/orgs",
     {{"name", "Acme"}, {"slug", "acme"}, {"description", "d"}, {"avatar_url", "u"}},
     Form::record},
    {"server_join_org",
     {{"token", "t/1"}},
     "POST",
     "/api/v1/orgs/join",
     {{"token", "t/1"}},
     Form::record},
    {"server_list_org_members",
     {{"orgId", "o/1"}},
     "GET",
     "/api/v1/orgs/o%2F1/members",
     nullptr,
     Form::listing},
    {"server_get_org_teams",
     {{"orgId", "o1"}},
     "GET",
     "/api/v1/orgs/o1/teams",
     nullptr,
     Form::listing},
    {"server_create_team",
     {{"orgId", "o1"}, {"name", "N"}, {"description", ""}, {"isPrivate", false}},
     "POST",
     "/api/v1/orgs/o1/teams",
     {{"name", "N"}, {"description", ""}, {"is_private", false}},
     Form::record},
    {"server_get_org_channels",
     {{"orgId", "o1"}, {"teamId", "a b&c=d"}},
     "GET",
     "/api/v1/orgs/o1/channels?team_id=a+b%26c%3Dd",
     nullptr,
     Form::listing},
    {"server_create_org_channel",
     {{"orgId", "o1"},
      {"teamId", "t1"},
      {"name", "n"},
      {"channelType", "tasks"},
      {"isPrivate", true}},
     "POST",
     "/api/v1/orgs/o1/channels",
     {{"team_id", "t1"}, {"name", "n"}, {"type", "tasks"}, {"is_private", true}},
     Form::record},
    {"server_create_org_invite",
     {{"orgId", "o1"}, {"role", "guest"}, {"expiresIn", 168}},
     "POST",
     "/api/v1/orgs/o1/invites",
     {{"role", "guest"}, {"expires_in", 168}},
     Form::record},
    {"server_get_org_messages",
     {{"orgId", "o1"}, {"channelId", "c?1"}, {"limit", 50}, {"offset", 0}},
     "GET",
     "/api/v1/orgs/o1/channels/c%3F1/messages?limit=50&offset=0",
     nullptr,
     Form::listing},
    {"server_send_org_message",
     {{"orgId", "o1"}, {"channelId", "c1"}, {"content", "hi"}, {"contentType", "text"}},
     "POST",
     "/api/v1/orgs/o1/channels/c1/messages",
     {{"content", "hi"}, {"type", "text"}},
     Form::record},
    {"server_send_org_message",
     {{"orgId", "o1"},
      {"channelId", "c1"},
      {"content", "hi"},
      {"contentType", "text"},
      {"replyToId", "m0"}},
     "POST",
     "/api/v1/orgs/o1/channels/c1/messages",
     {{"content", "hi"}, {"type", "text"}, {"reply_to_id", "m0"}},
     Form::record},
    {"server_edit_org_message",
     {{"orgId", "o1"}, {"channelId", "c1"}, {"messageId", "m1"}, {"content", "x"}},
     "PUT",
     "/api/v1/orgs/o1/channels/c1/messages/m1",
     {{"content", "x"}},
     Form::record},
    {"server_delete_org_message",
     {{"orgId", "o1"}, {"channelId", "c1"}, {"messageId", "m1"}},
     "DELETE",
     "/api/v1/orgs/o1/channels/c1/messages/m1",
     nullptr,
     Form::nothing},
    {"server_react_org_message",
     {{"orgId", "o1"}, {"channelId", "c1"}, {"messageId", "m1"}, {"emoji", "👍"}},
     "POST",
     "/api/v1/orgs/o1/channels/c1/messages/m1/react",
     {{"emoji", "👍"}},
     Form::changed},
    {"server_unreact_org_message",
     {{"orgId", "o1"}, {"channelId", "c1"}, {"messageId", "m1"}, {"emoji", "👍"}},
     "DELETE",
     "/api/v1/orgs/o1/channels/c1/messages/m1/react/%F0%9F%91%8D",
     nullptr,
     Form::changed},
    {"server_get_pinned_org_message",
     {{"orgId", "o1"}, {"channelId", "c1"}},
     "GET",
     "/api/v1/orgs/o1/channels/c1/pin",
     nullptr,
     Form::listing},
    {"server_pin_org_message",
     {{"orgId", "o1"}, {"channelId", "c1"}, {"messageId", "m1"}},
     "POST",
     "/api/v1/orgs/o1/channels/c1/pin",
     {{"message_id", "m1"}},
     Form::record},
    {"server_unpin_org_message",
     {{"orgId", "o1"}, {"channelId", "c1"}},
     "DELETE",
     "/api/v1/orgs/o1/channels/c1/pin",
     nullptr,
     Form::nothing},
    {"server_get_org_thread",
     {{"orgId", "o1"}, {"channelId", "c1"}, {"messageId", "m1"}, {"limit", 100}, {"offset", 7}},
     "GET",
     "/api/v1/orgs/o1/channels/c1/messages/m1/thread?limit=100&offset=7",
     nullptr,
     Form::listing},
    {"server_send_thread_message",
     {{"orgId", "o1"}, {"channelId", "c1"}, {"threadId", "m1"}, {"content", "[poll:x]"}},
     "POST",
     "/api/v1/orgs/o1/channels/c1/messages/m1/thread",
     {{"content", "[poll:x]"}, {"type", "text"}},
     Form::record},
    {"server_list_org_tasks",
     {{"orgId", "o1"}, {"channelId", "c1"}},
     "GET",
     "/api/v1/orgs/o1/channels/c1/tasks",
     nullptr,
     Form::listing},
    {"server_create_org_task",
     {{"orgId", "o1"}, {"channelId", "c1"}, {"payload", task}},
     "POST",
     "/api/v1/orgs/o1/channels/c1/tasks",
     task,
     Form::record},
    {"server_update_org_task",
     {{"orgId", "o1"}, {"channelId", "c1"}, {"taskId", "t1"}, {"payload", {{"status", "done"}}}},
     "PUT",
     "/api/v1/orgs/o1/channels/c1/tasks/t1",
     {{"status", "done"}},
     Form::record},
    {"server_delete_org_task",
     {{"orgId", "o1"}, {"channelId", "c1"}, {"taskId", "t1"}},
     "DELETE",
     "/api/v1/orgs/o1/channels/c1/tasks/t1",
     nullptr,
     Form::nothing},
    {"server_list_channel_files",
     {{"orgId", "o1"}, {"channelId", "c1"}, {"limit", 4294967295u}, {"offset", 0}},
     "GET",
     "/api/v1/orgs/o1/channels/c1/files?limit=4294967295&offset=0",
     nullptr,
     Form::listing},
    {"server_delete_org_file",
     {{"orgId", "o1"}, {"channelId", "c1"}, {"fileId", "f1"}},
     "DELETE",
     "/api/v1/orgs/o1/channels/c1/files/f1",
     nullptr,
     Form::nothing},
    {"server_list_all_org_files",
     {{"orgId", "o1"}, {"limit", 20}, {"offset", 40}},
     "GET",
     "/api/v1/orgs/o1/files?limit=20&offset=40",
     nullptr,
     Form::listing},
    {"server_list_org_calendar",
     {{"orgId", "o1"}, {"from", nullptr}},
     "GET",
     "/api/v1/orgs/o1/calendar",
     nullptr,
     Form::listing},
    {"server_list_org_calendar",
     {{"orgId", "o1"}, {"to", "2026-12-31T00:00:00.000Z"}},
     "GET",
     "/api/v1/orgs/o1/calendar?to=2026-12-31T00%3A00%3A00.000Z",
     nullptr,
     Form::listing},
    {"server_list_org_calendar",
     {{"orgId", "o1"}, {"from", "a"}, {"to", "b"}},
     "GET",
     "/api/v1/orgs/o1/calendar?from=a&to=b",
     nullptr,
     Form::listing},
    {"server_create_org_calendar_event",
     {{"orgId", "o1"}, {"payload", event}},
     "POST",
     "/api/v1/orgs/o1/calendar",
     event,
     Form::record},
    {"server_update_org_calendar_event",
     {{"orgId", "o1"}, {"eventId", "e1"}, {"payload", {{"title", "F"}}}},
     "PATCH",
     "/api/v1/orgs/o1/calendar/e1",
     {{"title", "F"}},
     Form::record},
    {"server_delete_org_calendar_event",
     {{"orgId", "o1"}, {"eventId", "e1"}},
     "DELETE",
     "/api/v1/orgs/o1/calendar/e1",
     nullptr,
     Form::nothing},
    {"server_rsvp_org_calendar_event",
     {{"orgId", "o1"}, {"eventId", "e1"}, {"status", "declined"}},
     "POST",
     "/api/v1/orgs/o1/calendar/e1/rsvp",
     {{"status", "declined"}},
     Form::changed},
    {"server_get_org_activity",
     {{"orgId", "o1"}},
     "GET",
     "/api/v1/orgs/o1/activity",
     nullptr,
     Form::listing},
    {"server_mark_org_activity_read",
     {{"orgId", "o1"}},
     "POST",
     "/api/v1/orgs/o1/activity/read",
     json::object(),
     Form::nothing},
    {"server_get_active_meeting",
     {{"orgId", "o1"}, {"channelId", "c1"}},
     "GET",
     "/api/v1/orgs/o1/channels/c1/meetings/active",
     nullptr,
     Form::listing},
    {"server_start_meeting",
     {{"orgId", "o1"}, {"channelId", "c1"}},
     "POST",
     "/api/v1/orgs/o1/channels/c1/meetings",
     json::object(),
     Form::record},
    {"server_join_meeting",
     {{"orgId", "o1"}, {"meetingId", "g1"}},
     "POST",
     "/api/v1/orgs/o1/meetings/g1/join",
     json::object(),
     Form::record},
    {"server_leave_meeting",
     {{"orgId", "o1"}, {"meetingId", "g1"}},
     "POST",
     "/api/v1/orgs/o1/meetings/g1/leave",
     json::object(),
     Form::nothing},
    {"server_end_meeting",
     {{"orgId", "o1"}, {"meetingId", "g1"}},
     "POST",
     "/api/v1/orgs/o1/meetings/g1/end",
     json::object(),
     Form::nothing},
    {"server_send_meeting_broadcast",
     {{"orgId", "o1"},
      {"meetingId", "g1"},
      {"msgType", "org_meeting_hand"},
      {"payload", {{"raised", true}}}},
     "POST",
     "/api/v1/orgs/o1/meetings/g1/broadcast",
     {{"type", "org_meeting_hand"}, {"payload", {{"raised", true}}}},
     Form::nothing},
};

// Cuts the query off a target: "/api/v1/orgs/o1/files?limit=20&offset=40" gives
// "/api/v1/orgs/o1/files". Without a question mark find() returns npos, and substr then keeps the
// whole string. Percent-encoding is left as it is.
std::string raw_path(const std::string& target) {
    return target.substr(0, target.find('?'));
}

class OrgCommands : public ServiceCommandTest {
  protected:
    // Sets the service's reply to the row's next request. The reply is keyed by method and path
    // alone, so a wrong query still gets an answer and shows up as a target mismatch, not as an
    // unexplained failure. Call it once before each command, since a reply serves one request.
    void script(const OrgCase& c, ScriptedAnswer answer) {
        server.script_next(c.method, raw_path(c.target), std::move(answer));
    }
};

// Checks the whole way out and back for each row: the arguments become one request with the right
// method, target, token and body, and the reply becomes the answer that the row's form asks for.
TEST_F(OrgCommands, EachSendsItsRequestWithItsBodyAndAnswersItsForm) {
    sign_in();
    for (const auto& c : cases) {
        // The target is part of the trace because several rows share a command name. The
        // std::string in the middle is needed, as two C strings cannot be joined with a plus.
        SCOPED_TRACE(c.command + std::string(" ") + c.target);
        // One reply suits all the forms: `data` is an object, as a record requires. The extra `ok`
        // member must not show up in the answer, which proves that the envelope is removed.
        script(c, ScriptedAnswer{200, R"({"data":{"id":"x","n":[1]},"ok":true})"});
        const ordered_json answer = result(c.command, c.args);
        EXPECT_EQ(answer, c.form == Form::nothing ? ordered_json(nullptr)
                                                  : ordered_json::parse(R"({"id":"x","n":[1]})"));
        // Taking the requests also clears them, so the count of one holds for this row alone. The
        // check is an ASSERT because the lines below index the first element.
        const auto requests = take_requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, c.method);
        EXPECT_EQ(requests[0].target, c.target);
        EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + user_token);
        if (c.body.is_null()) {
            EXPECT_EQ(requests[0].body, "");
            // An absent header reads as nullopt, which is stricter than an empty one: a request
            // without a body must not announce a content type at all.
            EXPECT_EQ(requests[0].header("Content-Type"), std::nullopt);
        } else {
            // Both sides are compared as parsed JSON, so the order of the keys in the sent text
            // does not matter.
            EXPECT_EQ(json::parse(requests[0].body), c.body);
            EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
        }
    }
}

// Takes each row through a series of replies, each scripted just before the command that consumes
// it. The forms differ in what they do with the same reply, so the expectations branch on the form
// and not on the command.
TEST_F(OrgCommands, RefusalsEmptyAnswersAndNonJsonFollowTheForm) {
    sign_in();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + std::string(" ") + c.target);
        // A listing is the only form that turns a refusal into a null answer; the other three
        // report it as a failure.
        const bool reading = c.form == Form::listing;

        // A refusal of a change fails with the service's text; a reading answers null.
        script(c, ScriptedAnswer{403, R"({"error":"not a member"})"});
        if (reading) {
            EXPECT_EQ(result(c.command, c.args), nullptr);
        } else {
            EXPECT_EQ(failure(c.command, c.args), "not a member");
            // The text of a failure comes from the `error` member when the reply is JSON, and from
            // the body itself when it is plain text, as here.
            script(c, ScriptedAnswer{404, "gone", "text/plain"});
            EXPECT_EQ(failure(c.command, c.args), "gone");
        }

        // No record where one must come.
        script(c, ScriptedAnswer{200, R"({"data":null})"});
        // A record with null data fails even though the status is 200, since the caller needs an
        // object to work with. The other forms pass the null on.
        if (c.form == Form::record) {
            EXPECT_EQ(failure(c.command, c.args), "Пустой ответ сервера");
        } else {
            EXPECT_EQ(result(c.command, c.args), nullptr);
        }
        script(c, ScriptedAnswer{200, R"({"data":[]})"});
        // An empty array is no object either, so a record fails just as it does for null. A
        // listing or a changed form returns the array as it is, because an empty list is a valid
        // result there, for example once the last reaction is gone.
        if (c.form == Form::record) {
            EXPECT_EQ(failure(c.command, c.args), "Пустой ответ сервера");
        } else if (c.form == Form::nothing) {
            EXPECT_EQ(result(c.command, c.args), nullptr);
        } else {
            EXPECT_EQ(result(c.command, c.args), json::array());
        }

        // An answer that is no JSON is read only where an answer is used.
        script(c, ScriptedAnswer{200, "not json", "text/plain"});
        // A command that answers nothing succeeds on the status alone, so a body it cannot parse
        // does no harm.
        if (c.form == Form::nothing) {
            EXPECT_EQ(result(c.command, c.args), nullptr);
        } else {
            // Only the presence of a failure text is checked, so the wording of the parse error is
            // free to change.
            EXPECT_FALSE(failure(c.command, c.args).empty());
        }
        // Drops what this row sent: four requests for a listing and five for the other forms,
        // which have the extra 404 step.
        take_requests();
    }
}

// Does not sign in, and puts each row through both missing states in turn. The client is removed
// again at the start of each pass, because the step before it has installed one without a token.
TEST_F(OrgCommands, WithoutAClientOrATokenNothingIsSent) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        *app.app->app_state().server_client.lock() = nullptr;
        // A missing client is reported differently from a missing token, so a caller can tell the
        // two states apart.
        EXPECT_EQ(failure(c.command, c.args), "Not connected");
        install_client_without_token();
        EXPECT_EQ(failure(c.command, c.args), "Not authenticated");
    }
    // One check after the loop covers all the rows, since neither state may let a request out.
    EXPECT_TRUE(take_requests().empty());
}

// Bad arguments must be refused before a request is built, even with a valid session. Required
// values are not given defaults: a missing isPrivate is an error and does not count as false.
TEST_F(OrgCommands, ArgumentsAreReadStrictlyBeforeAnythingIsSent) {
    sign_in();
    const struct {
        const char* command;
        json args;
        // A fragment to be found in the message, mostly the name of the argument at fault.
        const char* text;
    } refused[] = {
        {"server_list_org_members", json::object(), "missing required key orgId"},
        {"server_list_org_members", {{"orgId", 7}}, "expected a string"},
        {"server_create_team", {{"orgId", "o"}, {"name", "n"}, {"description", ""}}, "isPrivate"},
        {"server_get_org_messages",
         {{"orgId", "o"}, {"channelId", "c"}, {"limit", -1}, {"offset", 0}},
         "limit"},
        {"server_get_org_messages",
         {{"orgId", "o"}, {"channelId", "c"}, {"limit", 1.5}, {"offset", 0}},
         "limit"},
        {"server_list_channel_files",
         {{"orgId", "o"}, {"channelId", "c"}, {"limit", 4294967296u}, {"offset", 0}},
         "limit"},
        {"server_list_org_calendar", {{"orgId", "o"}, {"from", 3}}, "from"},
        {"server_create_org_task", {{"orgId", "o"}, {"channelId", "c"}}, "payload"},
    };
    // The three bad limits cover the ways a number can miss an unsigned 32-bit value: -1 is
    // negative, 1.5 is not whole, and 4294967296 is one above the largest value, which the table
    // above accepts.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.command);
        const std::string text = failure(r.command, r.args);
        EXPECT_TRUE(text.starts_with("invalid args")) << text;
        EXPECT_NE(text.find(r.text), std::string::npos) << text;
    }
    // A value that would leave its segment is no id.
    for (const char* id : {"", ".", ".."}) {
        // These ids are proper strings, so they pass the reading of arguments and fail later, when
        // the path is filled. That is why the text is not "invalid args".
        EXPECT_EQ(failure("server_list_org_members", {{"orgId", id}}), "Invalid path segment");
        // The emoji is part of the path when a reaction is removed, so it falls under the same
        // rule as an id.
        EXPECT_EQ(failure("server_unreact_org_message",
                          {{"orgId", "o"}, {"channelId", "c"}, {"messageId", "m"}, {"emoji", id}}),
                  "Invalid path segment");
    }
    EXPECT_TRUE(take_requests().empty());
}

}  // namespace
}  // namespace lumora::testing
