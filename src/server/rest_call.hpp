#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "net/http_client.hpp"

namespace lumora {

class App;
class ServerClient;

// One REST call of a command: method, full URL (ServerClient::url), optional JSON
// body; the bearer token is sent unless the call is one of the sign-in calls.
struct RestCall {
    std::string method;
    std::string url;
    std::optional<nlohmann::json> body;
    bool with_token = true;
    // The largest answer body read (net/http_client.hpp).
    std::size_t answer_limit = default_answer_limit;
};

// The client in the server-client slot, or lumora::Error with the command's
// missing-client text ("Not connected to server", "Not connected", ...).
std::shared_ptr<ServerClient> require_server_client(App& app, std::string_view missing_text);

// The lenient form: a transport failure fails with the transport's own text, and
// the answer is parsed as JSON whatever its status (a JSON failure's own text).
// Answers are read as JSON from outside: nested deeper than max_json_depth
// (common/json_depth.hpp) they fail "JSON nested too deeply".
// "Not authenticated" without a token; nothing is sent then.
boost::asio::awaitable<nlohmann::json> lenient_call(ServerClient& client, RestCall call);

// The strict form, in its three steps:
// sends, turning a transport failure into "<failed_label>: <text>" ...
boost::asio::awaitable<HttpResponse> strict_send(ServerClient& client, RestCall call,
                                                 std::string_view failed_label);
// ... refuses a status outside 200-299 with "<status_label> <status text>: <body>" ...
void require_success(const HttpResponse& response, std::string_view status_label);
// ... or, where a command's text carries only one of the two, with
// "<status_label>: <status text>" or "<status_label>: <body>".
void require_success_status(const HttpResponse& response, std::string_view status_label);
void require_success_body(const HttpResponse& response, std::string_view status_label);
// ... and parses the answer, failing with "<parse_label>: <reader's text>".
nlohmann::json parse_answer(const HttpResponse& response, std::string_view parse_label);

}  // namespace lumora
