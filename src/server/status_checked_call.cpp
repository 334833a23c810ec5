/*
 * Sends a REST call under the session's token and turns the answer into JSON or an Error. The
 * status is checked before the body is parsed, so a refusal is reported with its own text and not
 * as a JSON failure.
 */
#include "server/status_checked_call.hpp"

#include <string>

#include "common/error.hpp"
#include "common/json_depth.hpp"
#include "net/rest_conventions.hpp"
#include "server/server_client.hpp"

namespace lumora {
namespace {

std::string refusal_text(std::string_view body) {
    nlohmann::json answer;
    try {
        answer = parse_untrusted_json(body);
    } catch (const Error&) {
        // No JSON, or too deep to read: the body as text says what there is.
        return body_text(body);
    }
    if (answer.is_object()) {
        const auto error = answer.find("error");
        // An `error` member that is no string is passed over: {"error": 5} falls through to the
        // body as text.
        if (error != answer.end() && error->is_string())
            return error->get<std::string>();
    }
    return body_text(body);
}

}  // namespace

nlohmann::json read_json_answer(std::string_view body) {
    return parse_untrusted_json(body);
}

void require_accepted(const HttpResponse& response) {
    if (response.status < 200 || response.status > 299)
        throw Error(refusal_text(response.body));
}

boost::asio::awaitable<nlohmann::json> status_checked_call(ServerClient& client, RestCall call) {
    std::string token = client.require_token();
    const HttpResponse response =
        co_await client.send(std::move(call.method), std::move(call.url), std::move(call.body),
                             std::move(token), call.answer_limit);
    require_accepted(response);
    // The JSON reader fails on empty text, so a success without a body has to be answered before
    // it is called.
    if (response.body.empty())
        co_return nullptr;
    co_return read_json_answer(response.body);
}

}  // namespace lumora
