#include "server/rest_call.hpp"

#include "app/app.hpp"
#include "common/error.hpp"
#include "common/json_depth.hpp"
#include "net/rest_conventions.hpp"
#include "server/server_client.hpp"

namespace lumora {
namespace {

std::optional<std::string> token_for(const ServerClient& client, const RestCall& call) {
    if (!call.with_token)
        return std::nullopt;
    return client.require_token();
}

bool is_success(const HttpResponse& response) {
    return response.status >= 200 && response.status <= 299;
}

}  // namespace

std::shared_ptr<ServerClient> require_server_client(App& app, std::string_view missing_text) {
    auto client = app.app_state().server_client.copy();
    if (!client)
        throw Error(std::string(missing_text));
    return client;
}

boost::asio::awaitable<nlohmann::json> lenient_call(ServerClient& client, RestCall call) {
    auto token = token_for(client, call);
    const HttpResponse response =
        co_await client.send(std::move(call.method), std::move(call.url), std::move(call.body),
                             std::move(token), call.answer_limit);
    co_return parse_untrusted_json(response.body);
}

boost::asio::awaitable<HttpResponse> strict_send(ServerClient& client, RestCall call,
                                                 std::string_view failed_label) {
    auto token = token_for(client, call);
    try {
        co_return co_await client.send(std::move(call.method), std::move(call.url),
                                       std::move(call.body), std::move(token), call.answer_limit);
    } catch (const HttpTransportError& error) {
        throw Error(std::string(failed_label) + ": " + error.what());
    }
}

void require_success(const HttpResponse& response, std::string_view status_label) {
    if (!is_success(response))
        throw Error(std::string(status_label) + " " + status_text(response.status) + ": " +
                    body_text(response.body));
}

void require_success_status(const HttpResponse& response, std::string_view status_label) {
    if (!is_success(response))
        throw Error(std::string(status_label) + ": " + status_text(response.status));
}

void require_success_body(const HttpResponse& response, std::string_view status_label) {
    if (!is_success(response))
        throw Error(std::string(status_label) + ": " + body_text(response.body));
}

nlohmann::json parse_answer(const HttpResponse& response, std::string_view parse_label) {
    try {
        return parse_untrusted_json(response.body);
    } catch (const Error& error) {
        throw Error(std::string(parse_label) + ": " + error.what());
    }
}

}  // namespace lumora
