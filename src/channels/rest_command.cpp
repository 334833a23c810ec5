/*
 * Runs table rows as asynchronous commands, each making one REST call. A row's request function
 * turns the arguments into path values, query and body; these become a RestCall, the answer's
 * status is judged by the row's texts, and the row's reader makes the result. Other code can enter
 * halfway through send_rest_call, with a client of its own or with the app's.
 */
#include "channels/rest_command.hpp"

#include "app/app.hpp"
#include "app/command_handlers.hpp"
#include "net/rest_conventions.hpp"
#include "server/rest_call.hpp"
#include "server/server_client.hpp"

namespace lumora {
namespace {

void require_accepted(const HttpResponse& response, const CallTexts& texts) {
    if (texts.refusal.empty())
        return;
    switch (texts.refusal_form) {
        case RefusalForm::body:
            require_success_body(response, texts.refusal);
            break;
        case RefusalForm::status:
            require_success_status(response, texts.refusal);
            break;
        case RefusalForm::status_and_body:
            require_success(response, texts.refusal);
            break;
    }
}

RestCall rest_call(const ServerClient& client, std::string method, std::string_view path,
                   RequestParts parts) {
    RestCall call;
    call.method = std::move(method);
    // The path values fill the pattern before the query is added, so a "{}" in the query is left
    // alone. A query of "limit=5" appends "?limit=5"; an empty one adds no question mark.
    call.url = api_url(client.options().rest_base, path, parts.path_values);
    if (!parts.query.empty())
        call.url += "?" + parts.query;
    call.body = std::move(parts.body);
    return call;
}

boost::asio::awaitable<nlohmann::ordered_json> run_rest_command(const RestCommand& command,
                                                                std::shared_ptr<App> app,
                                                                CommandArgs args) {
    // Done before the client is looked up, so a bad argument is reported even when there is no
    // connection.
    RequestParts parts = command.request(args);
    const HttpResponse response = co_await send_rest_call(
        *app, std::string(command.method), command.path, std::move(parts), command.texts);
    // The status has already been checked by now, so null here means the call was accepted as far
    // as the row's texts demand.
    if (command.read == nullptr)
        co_return nullptr;
    co_return command.read(response, command.texts);
}

}  // namespace

boost::asio::awaitable<HttpResponse> send_rest_call(ServerClient& client, std::string method,
                                                    std::string_view path, RequestParts parts,
                                                    const CallTexts& texts) {
    RestCall call = rest_call(client, std::move(method), path, std::move(parts));
    const HttpResponse response = co_await strict_send(client, std::move(call), texts.transport);
    require_accepted(response, texts);
    co_return response;
}

boost::asio::awaitable<HttpResponse> send_rest_call(App& app, std::string method,
                                                    std::string_view path, RequestParts parts,
                                                    const CallTexts& texts) {
    // This local keeps its hold on the client until the answer is in; the overload it calls takes
    // only a reference.
    auto client = require_server_client(app, "Not connected to server");
    co_return co_await send_rest_call(*client, std::move(method), path, std::move(parts), texts);
}

void register_rest_commands(CommandHandlers& handlers, std::span<const RestCommand> commands) {
    for (const RestCommand& command : commands) {
        // Each handler refers to its row instead of copying it, so the table must live as long as
        // the handlers, as a constant at namespace scope does.
        handlers.add_async(command.name, [&command](std::shared_ptr<App> app, CommandArgs args) {
            return run_rest_command(command, std::move(app), std::move(args));
        });
    }
}

}  // namespace lumora
