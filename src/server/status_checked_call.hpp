#pragma once

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>
#include <string_view>

#include "server/rest_call.hpp"

namespace lumora {

class ServerClient;

// The answer body as JSON, depth bounded; a body that is not JSON (the empty one
// included) fails with the JSON reader's own text.
nlohmann::json read_json_answer(std::string_view body);

// Fails a status outside 200-299 with the answer's `error` text when it is JSON
// with one, else with the body as text.
void require_accepted(const HttpResponse& response);

// The form of the account changes (switching the second factor, ending sessions),
// where a refusal must not read as done. Like the lenient form it needs a token and
// fails a transport failure with the transport's own text; a status outside 200-299
// fails with the answer's `error` text when it is JSON with one, else with the body
// as text; an empty 2xx body answers null, any other is read as JSON.
boost::asio::awaitable<nlohmann::json> status_checked_call(ServerClient& client, RestCall call);

}  // namespace lumora
