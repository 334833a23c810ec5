/*
 * Runs a table of REST commands with one shared routine. Registration binds each table row to run,
 * which reads the arguments into a path and an optional body, fetches the client, sends the call
 * and shapes the answer as the row says. Arguments are read before the client is required, so a
 * bad argument is reported even when not connected.
 */
#include "org/org_rest_commands.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/app.hpp"
#include "app/command_args.hpp"
#include "app/command_handlers.hpp"
#include "common/json_depth.hpp"
#include "net/rest_conventions.hpp"
#include "org/org_answers.hpp"
#include "org/org_rest_table.hpp"
#include "server/rest_call.hpp"
#include "server/server_client.hpp"
#include "server/status_checked_call.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// An argument as the JSON value it is sent as; nothing for an absent optional text.
std::optional<json> read_value(const CommandArgs& args, const OrgMember& member) {
    // For a fixed member the key is itself the value sent, and no argument is read.
    if (member.fixed)
        return json(member.key);
    switch (member.kind) {
        case OrgValue::text:
            return json(args.text(member.key));
        case OrgValue::optional_text:
            if (auto text = args.optional_text(member.key))
                return json(std::move(*text));
            // Absent, as opposed to a JSON null: query members are then skipped, and body_of
            // decides between null and leaving the member out.
            return std::nullopt;
        case OrgValue::boolean:
            return json(args.boolean(member.key));
        case OrgValue::count:
            return json(args.u32(member.key));
        case OrgValue::any:
            return args.value(member.key);
    }
    return std::nullopt;
}

// The path with each "{key}" filled by its text argument as one segment.
std::string filled_path(std::string_view pattern, const CommandArgs& args) {
    std::string path;
    while (!pattern.empty()) {
        const std::size_t open = pattern.find('{');
        path += pattern.substr(0, open);
        if (open == std::string_view::npos)
            break;
        const std::size_t close = pattern.find('}', open);
        // Encoding keeps a value inside its segment: "a/b" becomes "a%2Fb". The search relies on
        // every "{" in the table's paths having its "}".
        path += encode_path_segment(args.text(pattern.substr(open + 1, close - open - 1)));
        pattern.remove_prefix(close + 1);
    }
    return path;
}

// Text is taken without the quotes dump would add; other values use their JSON form, so true gives
// "name=true" and 20 gives "name=20". The name is written unencoded and must already be fit for a
// query.
std::string query_text(const OrgMember& member, const json& value) {
    const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    return std::string(member.name) + "=" + encode_form_value(text);
}

// No body and an empty object are different answers: the first sends nothing, the second sends
// "{}".
std::optional<json> body_of(const OrgRestCommand& command, const CommandArgs& args) {
    switch (command.body) {
        case OrgBody::none:
            return std::nullopt;
        case OrgBody::empty_object:
            return json::object();
        case OrgBody::argument:
            return args.value(command.body_argument);
        case OrgBody::members:
            break;
    }
    json body = json::object();
    for (const OrgMember& member : command.members) {
        // An absent value is written as null unless the row says to omit it, so the service can
        // tell "cleared" from "not mentioned".
        auto value = read_value(args, member);
        if (value)
            body[std::string(member.name)] = std::move(*value);
        else if (!member.omit_when_absent)
            body[std::string(member.name)] = nullptr;
    }
    return body;
}

// What one invocation sends, read from its arguments before anything else.
struct PreparedCall {
    // Holds the query too once prepare has finished.
    std::string path;
    std::optional<json> body;
};

PreparedCall prepare(const OrgRestCommand& command, const CommandArgs& args) {
    PreparedCall call{filled_path(command.path, args), body_of(command, args)};
    // Changes to "&" only after a member has been written, so absent ones leave no gap: a=1, an
    // absent b and c=x give "?a=1&c=x".
    char separator = '?';
    for (const OrgMember& member : command.query) {
        if (auto value = read_value(args, member)) {
            call.path += separator + query_text(member, *value);
            separator = '&';
        }
    }
    return call;
}

RestCall rest_call(const OrgRestCommand& command, const ServerClient& client,
                   PreparedCall prepared) {
    return RestCall{std::string(command.method), client.url(prepared.path),
                    std::move(prepared.body)};
}

// The command is held by reference across suspensions, so the table row must outlive the call.
boost::asio::awaitable<ordered_json> run(std::shared_ptr<App> app, CommandArgs args,
                                         const OrgRestCommand& command) {
    PreparedCall prepared = prepare(command, args);
    const auto client = require_org_client(*app);
    RestCall call = rest_call(command, *client, std::move(prepared));
    // Listings take the lenient call and leave here; the token and status checks below apply to
    // the other answers.
    if (command.answer == OrgAnswer::listing)
        co_return data_member(co_await lenient_call(*client, std::move(call)));

    std::string token = client->require_token();
    const HttpResponse response =
        co_await client->send(std::move(call.method), std::move(call.url), std::move(call.body),
                              std::move(token), call.answer_limit);
    // The status is checked before the body is parsed, so a refusal is reported as such even when
    // its body is not JSON. A command that expects nothing does not parse the body at all.
    require_accepted(response);
    if (command.answer == OrgAnswer::nothing)
        co_return nullptr;
    const json reply = parse_untrusted_json(response.body);
    if (command.answer == OrgAnswer::record)
        co_return answered_record(reply);
    co_return data_member(reply);
}

}  // namespace

void register_org_rest_commands(CommandHandlers& handlers) {
    for (const OrgRestCommand& command : org_rest_commands()) {
        // The lambda keeps a reference to its row, so the table must last as long as the handlers.
        // It is no coroutine itself: it hands everything to run, whose frame does not depend on
        // the lambda.
        handlers.add_async(command.name, [&command](std::shared_ptr<App> app, CommandArgs args) {
            return run(std::move(app), std::move(args), command);
        });
    }
}

}  // namespace lumora
