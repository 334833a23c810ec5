#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_args.hpp"
#include "net/http_client.hpp"

namespace lumora {

class App;
class CommandHandlers;
class ServerClient;

// How a command words a status outside 200-299: "<label>: <body>", "<label>: 404 Not
// Found" or "<label> 402 Payment Required: <body>".
enum class RefusalForm { body, status, status_and_body };

// The texts of one command, each "<label>: <the underlying error>".
struct CallTexts {
    std::string_view transport;
    // Empty: the command takes the answer whatever its status.
    std::string_view refusal;
    RefusalForm refusal_form = RefusalForm::body;
    std::string_view parse;
    std::string_view data;
};

// What a command sends besides its method and path: the values of the path's "{}" (each
// one encoded segment), the query (already encoded, without "?") and the JSON body.
struct RequestParts {
    std::vector<std::string> path_values;
    std::string query;
    std::optional<nlohmann::json> body;
};

// Turns a successful answer into the command's result.
using AnswerReader = nlohmann::ordered_json (*)(const HttpResponse& response,
                                                const CallTexts& texts);

// One command that is one REST call: a row of a command family's table.
struct RestCommand {
    std::string_view name;
    std::string_view method;
    std::string_view path;
    // Reads the arguments (refusing bad ones before anything else happens).
    RequestParts (*request)(const CommandArgs& args);
    CallTexts texts;
    // Nothing: the command answers null once the status passed, without reading the body.
    AnswerReader read = nullptr;
};

// Sends one call of the pattern through the client: its token ("Not authenticated"), the
// transport text on no answer, and the refusal text for a status outside 200-299 where
// the texts have one.
boost::asio::awaitable<HttpResponse> send_rest_call(ServerClient& client, std::string method,
                                                    std::string_view path, RequestParts parts,
                                                    const CallTexts& texts);
// The same through the client in the server-client slot ("Not connected to server").
boost::asio::awaitable<HttpResponse> send_rest_call(App& app, std::string method,
                                                    std::string_view path, RequestParts parts,
                                                    const CallTexts& texts);

// Adds every row as an asynchronous command.
void register_rest_commands(CommandHandlers& handlers, std::span<const RestCommand> commands);

}  // namespace lumora
