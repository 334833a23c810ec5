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

// One REST call: method, full URL (ServerClient::url), optional JSON body; the
// bearer token is sent unless the call is one of the sign-in calls.
struct RestCall {
    std::string method;
    std::string url;
    std::optional<nlohmann::json> body;
    bool with_token = true;
    // The largest answer body read (net/http_client.hpp).
    std::size_t answer_limit = default_answer_limit;
};

// What a status outside 200-299 fails with.
enum class RefusalForm {
    // Nothing: the answer is taken whatever its status.
    none,
    // "<refusal>: <body>".
    body,
    // "<refusal>: 404 Not Found".
    status,
    // "<refusal> 402 Payment Required: <body>".
    status_and_body,
    // The answer's `error` text when it is JSON with a text there, else the body as
    // text: where the service's own words are what the page shows.
    error_member,
};

// The texts of one call. A body quoted in a text has its invalid UTF-8 replaced.
struct RestTexts {
    // "<transport>: <the transport's text>" when no answer came; empty: the
    // transport's own text.
    std::string_view transport = {};
    RefusalForm refusal_form = RefusalForm::none;
    std::string_view refusal = {};
    // "<parse>: <the reader's text>" when the answer is no JSON (or not the record
    // read); empty: the reader's own text.
    std::string_view parse = {};
    // Where a record is read out of `data`: "<data>: <what is wrong>".
    std::string_view data = {};
};

// The client in the server-client slot, or lumora::Error with the command's
// missing-client text ("Not connected to server", "Not connected", ...).
std::shared_ptr<ServerClient> require_server_client(App& app, std::string_view missing_text);

// Sends the call: "Not authenticated" without a token where one is needed (nothing
// is sent then), the transport text when no answer came. The answer body is read up
// to the call's limit; a longer one is a transport failure.
boost::asio::awaitable<HttpResponse> send_call(ServerClient& client, RestCall call,
                                               const RestTexts& texts);

// Fails a status outside 200-299 as the texts' refusal form says.
void require_success(const HttpResponse& response, const RestTexts& texts);

// send_call, then require_success: the answer of an accepted call.
boost::asio::awaitable<HttpResponse> call_service(ServerClient& client, RestCall call,
                                                  const RestTexts& texts);

// The answer body as JSON from outside: nested deeper than max_json_depth
// (common/json_depth.hpp) it fails "JSON nested too deeply"; any failure is worded
// with the texts' parse text.
nlohmann::json read_json(const HttpResponse& response, const RestTexts& texts);

// Throws lumora::Error "<label>: <what>".
[[noreturn]] void fail_with_label(std::string_view label, const std::exception& error);

}  // namespace lumora
