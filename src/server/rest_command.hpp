#pragma once

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>

#include "app/command_args.hpp"
#include "net/http_client.hpp"
#include "server/rest_call.hpp"

// Commands that are one REST call, written as rows of a table in their folder and
// registered with register_rest_commands. Running a row:
// - reads its arguments first, strictly (the "invalid args" text), so a mistyped one
//   sends nothing: the path's named segments left to right, then the query, then the
//   body;
// - takes the client of the server-client slot (the row's `not_connected` text) and
//   its token ("Not authenticated"), and sends the call with the bearer token;
// - words a transport failure and a status outside 200-299 as the row's texts and
//   refusal form say (server/rest_call.hpp); with RefusalForm::none any status is
//   read;
// - answers what its answer reader makes of the accepted answer.
//
// Path: "/api/v1/chats/{chatServerId}/scheduled/{schedId}"; each "{key}" is the text
// argument `key` as exactly one percent-encoded segment ("", "." and ".." fail
// "Invalid path segment").
// Query: each member is "name=value" form-encoded, in the row's order; a boolean is
// "true"/"false", a count its digits; an absent optional text leaves its member out
// unless it has a fallback.
// Body: none (no body, no content type), an empty object, an object of the row's
// members (an absent optional text is null, left out or its fallback as the member
// says), or the argument `body_argument` as it came.
// Answers (rest_answer below, and the typed readers of a folder):
// - nothing: null once the status passed; the body is not read;
// - relay: the answer's JSON as it is; relay_or_null answers null for an empty body;
// - data: the answer's `data` member, null when it has none;
// - record: the `data` member, which must be an object (a view must not receive null
//   as a new item): anything else fails "Пустой ответ сервера";
// - typed records and lists: a folder's readers of its json_record types.
// Where the texts have a parse text, a body that is no JSON fails with
// "<parse>: <the reader's text>", else with the reader's own text.
namespace lumora {

class CommandHandlers;
class ServerClient;

// How a member reads its argument.
enum class ArgKind {
    text,           // a required string
    optional_text,  // a string, null or absent
    boolean,        // a required boolean
    count,          // a required integer 0 to 4294967295
    any,            // any JSON value, sent unchanged
    fixed,          // no argument: always the member's `text`
};

// What an absent (or null) optional text sends.
enum class WhenAbsent {
    null,      // null in a body; a query leaves the member out
    left_out,  // nothing
    fallback,  // the member's `text`
};

// A member of a query or of a JSON body.
struct RestMember {
    std::string_view name = {};
    // The argument's camelCase key.
    std::string_view key = {};
    ArgKind kind = ArgKind::text;
    WhenAbsent when_absent = WhenAbsent::null;
    // The text of a fixed member, or of an absent optional text's fallback.
    std::string_view text = {};
};

enum class RestBody {
    none,          // no body, no content type
    empty_object,  // {}
    members,       // an object of the row's members
    argument,      // the value of the argument `body_argument` as it is
};

// Turns an accepted answer into the command's result.
using AnswerReader = nlohmann::ordered_json (*)(const HttpResponse& response,
                                                const RestTexts& texts);

namespace rest_answer {

inline constexpr AnswerReader nothing = nullptr;
nlohmann::ordered_json relay(const HttpResponse& response, const RestTexts& texts);
nlohmann::ordered_json relay_or_null(const HttpResponse& response, const RestTexts& texts);
nlohmann::ordered_json data(const HttpResponse& response, const RestTexts& texts);
nlohmann::ordered_json record(const HttpResponse& response, const RestTexts& texts);

}  // namespace rest_answer

// The `data` member of a parsed answer, which must be an object; else lumora::Error
// "Пустой ответ сервера".
nlohmann::json answered_record(const nlohmann::json& answer);

// One command that is one REST call.
struct RestCommand {
    std::string_view name = {};
    std::string_view method = {};
    std::string_view path = {};
    std::span<const RestMember> query = {};
    RestBody body = RestBody::none;
    std::span<const RestMember> members = {};
    std::string_view body_argument = {};
    std::string_view not_connected = "Not connected to server";
    RestTexts texts = {};
    AnswerReader answer = rest_answer::nothing;
};

// Runs one row with the client given (for a caller that holds one already).
boost::asio::awaitable<nlohmann::ordered_json> run_rest_command(ServerClient& client,
                                                                const RestCommand& command,
                                                                const CommandArgs& args);

// Adds every row as an asynchronous command; the rows must outlive the handlers.
void register_rest_commands(CommandHandlers& handlers, std::span<const RestCommand> commands);

}  // namespace lumora
