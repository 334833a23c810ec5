/*
 * Runs commands that are described as table rows: arguments become a path, query and body, the
 * call goes out through call_service, and the row's reader turns the answer into the result.
 * Registered commands enter through run_row, which takes the client from the slot, while
 * run_rest_command uses the client of its caller. Both finish prepare before anything is sent and
 * then share send_prepared. Rows are passed by reference throughout, so a row has to live until
 * its call has ended.
 */
#include "server/rest_command.hpp"

#include <memory>
#include <optional>
#include <string>

#include "app/app.hpp"
#include "app/command_handlers.hpp"
#include "common/error.hpp"
#include "net/rest_conventions.hpp"
#include "server/server_client.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// An argument as the JSON value it is sent as; nothing where it is left out.
std::optional<json> read_value(const CommandArgs& args, const RestMember& member) {
    switch (member.kind) {
        case ArgKind::text:
            return json(args.text(member.key));
        case ArgKind::optional_text:
            if (auto text = args.optional_text(member.key))
                return json(std::move(*text));
            switch (member.when_absent) {
                case WhenAbsent::null:
                    // A JSON null is a value, unlike std::nullopt below: body_of writes it as a
                    // null member, while query_of skips both.
                    return json(nullptr);
                case WhenAbsent::left_out:
                    return std::nullopt;
                case WhenAbsent::fallback:
                    return json(std::string(member.text));
            }
            return std::nullopt;
        case ArgKind::boolean:
            return json(args.boolean(member.key));
        case ArgKind::count:
            return json(args.u32(member.key));
        case ArgKind::any:
            return args.value(member.key);
        case ArgKind::fixed:
            return json(std::string(member.text));
    }
    return std::nullopt;
}

std::string query_of(const RestCommand& command, const CommandArgs& args) {
    std::string query;
    for (const RestMember& member : command.query) {
        const auto value = read_value(args, member);
        if (!value || value->is_null())
            continue;
        // Strings are taken raw because dump() would put them in quotes; true and 25 dump as they
        // should appear. Two members then give, for example, ?limit=25&all=true.
        const std::string text = value->is_string() ? value->get<std::string>() : value->dump();
        query +=
            (query.empty() ? "?" : "&") + std::string(member.name) + "=" + encode_form_value(text);
    }
    return query;
}

std::optional<json> body_of(const RestCommand& command, const CommandArgs& args) {
    switch (command.body) {
        case RestBody::none:
            return std::nullopt;
        case RestBody::empty_object:
            return json::object();
        case RestBody::argument:
            return args.value(command.body_argument);
        case RestBody::members:
            break;
    }
    // Starts as an object, not as a null value, so a row whose members are all left out still
    // sends {}.
    json body = json::object();
    for (const RestMember& member : command.members) {
        if (auto value = read_value(args, member))
            body[std::string(member.name)] = std::move(*value);
    }
    return body;
}

// What one invocation sends, read from its arguments before anything else.
struct PreparedCall {
    std::string path;
    std::optional<json> body;
};

// The steps run in the order path, query, body, so the first bad argument in that order is the one
// reported.
PreparedCall prepare(const RestCommand& command, const CommandArgs& args) {
    PreparedCall call;
    call.path = fill_path(command.path, [&](std::string_view key) { return args.text(key); });
    call.path += query_of(command, args);
    call.body = body_of(command, args);
    return call;
}

// The call is built in a plain function: g++ 12 mis-builds aggregates holding strings
// inside a coroutine.
RestCall rest_call(const RestCommand& command, const ServerClient& client, PreparedCall prepared) {
    // with_token and answer_limit keep their defaults, so each row's call needs a token and reads
    // at most the default answer size.
    RestCall call;
    call.method = std::string(command.method);
    call.url = client.url(prepared.path);
    call.body = std::move(prepared.body);
    return call;
}

boost::asio::awaitable<ordered_json> send_prepared(ServerClient& client, const RestCommand& command,
                                                   PreparedCall prepared) {
    RestCall call = rest_call(command, client, std::move(prepared));
    const HttpResponse response = co_await call_service(client, std::move(call), command.texts);
    // rest_answer::nothing is a null function pointer, so it has to be caught before the call
    // below.
    if (command.answer == rest_answer::nothing)
        co_return nullptr;
    co_return command.answer(response, command.texts);
}

boost::asio::awaitable<ordered_json> run_row(const RestCommand& command, std::shared_ptr<App> app,
                                             CommandArgs args) {
    PreparedCall prepared = prepare(command, args);
    // The shared pointer stays in the coroutine's frame, which keeps the client alive during the
    // request even if the slot is emptied or refilled meanwhile.
    const auto client = require_server_client(*app, command.not_connected);
    co_return co_await send_prepared(*client, command, std::move(prepared));
}

}  // namespace

namespace rest_answer {

// read_json yields nlohmann::json, which keeps object keys sorted, so the result has them in that
// order and not in the service's.
ordered_json relay(const HttpResponse& response, const RestTexts& texts) {
    return read_json(response, texts);
}

ordered_json relay_or_null(const HttpResponse& response, const RestTexts& texts) {
    // An empty text is no valid JSON, so without this check read_json would throw for it.
    if (response.body.empty())
        return nullptr;
    return read_json(response, texts);
}

ordered_json data(const HttpResponse& response, const RestTexts& texts) {
    return data_member(read_json(response, texts));
}

ordered_json record(const HttpResponse& response, const RestTexts& texts) {
    return answered_record(read_json(response, texts));
}

}  // namespace rest_answer

json answered_record(const json& answer) {
    json record = data_member(answer);
    // Both {"data":null} and {"data":[1]} fail here. The row's parse text is not applied to this
    // error, since the body itself was readable.
    if (!record.is_object())
        throw Error("Пустой ответ сервера");
    return record;
}

// All three parameters are references held across suspension, so the caller keeps them alive until
// the awaited call is done.
boost::asio::awaitable<ordered_json> run_rest_command(ServerClient& client,
                                                      const RestCommand& command,
                                                      const CommandArgs& args) {
    PreparedCall prepared = prepare(command, args);
    co_return co_await send_prepared(client, command, std::move(prepared));
}

void register_rest_commands(CommandHandlers& handlers, std::span<const RestCommand> commands) {
    for (const RestCommand& command : commands) {
        // The capture refers to the row in the span and not to the loop's own variable, so it
        // stays valid after the loop for as long as the table does. The lambda is no coroutine
        // itself: run_row takes app and args by value into its own frame.
        handlers.add_async(command.name, [&command](std::shared_ptr<App> app, CommandArgs args) {
            return run_row(command, std::move(app), std::move(args));
        });
    }
}

}  // namespace lumora
