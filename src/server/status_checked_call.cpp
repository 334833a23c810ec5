#include "server/status_checked_call.hpp"

#include <string>

#include "common/error.hpp"
#include "net/rest_conventions.hpp"
#include "server/server_client.hpp"

namespace lumora {
namespace {

std::string refusal_text(std::string_view body) {
    const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
    if (answer.is_object()) {
        const auto error = answer.find("error");
        if (error != answer.end() && error->is_string())
            return error->get<std::string>();
    }
    return body_text(body);
}

}  // namespace

nlohmann::json read_json_answer(std::string_view body) {
    try {
        return nlohmann::json::parse(body);
    } catch (const nlohmann::json::exception& error) {
        throw Error(error.what());
    }
}

boost::asio::awaitable<nlohmann::json> status_checked_call(ServerClient& client, RestCall call) {
    std::string token = client.require_token();
    const HttpResponse response = co_await client.send(std::move(call.method), std::move(call.url),
                                                       std::move(call.body), std::move(token));
    if (response.status < 200 || response.status > 299)
        throw Error(refusal_text(response.body));
    if (response.body.empty())
        co_return nullptr;
    co_return read_json_answer(response.body);
}

}  // namespace lumora
