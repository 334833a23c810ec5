/*
 * Carries one REST call through a ServerClient and words its failures with the caller's RestTexts.
 * call_service chains send_call, which chooses the token and covers transport failures, and
 * require_success, which judges the status. read_json is a separate step on the response that
 * comes back. A caller that must treat some status specially uses send_call and checks the
 * response before require_success.
 */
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

// A body of {"error":"Taken"} gives Taken. An array, an object without the member, or {"error":5}
// falls through to the whole body as text.
std::string error_member_text(std::string_view body) {
    nlohmann::json answer;
    try {
        answer = parse_untrusted_json(body);
    } catch (const Error&) {
        // No JSON, or too deep to read: the body as text says what there is.
        return body_text(body);
    }
    if (answer.is_object()) {
        const auto error = answer.find("error");
        if (error != answer.end() && error->is_string())
            return error->get<std::string>();
    }
    return body_text(body);
}

// The empty text at the end belongs to RefusalForm::none, which require_success never passes on to
// here.
std::string refusal_text(const HttpResponse& response, const RestTexts& texts) {
    const std::string label(texts.refusal);
    switch (texts.refusal_form) {
        case RefusalForm::none:
            break;
        case RefusalForm::body:
            return label + ": " + body_text(response.body);
        case RefusalForm::status:
            return label + ": " + status_text(response.status);
        case RefusalForm::status_and_body:
            return label + " " + status_text(response.status) + ": " + body_text(response.body);
        case RefusalForm::error_member:
            return error_member_text(response.body);
    }
    return {};
}

}  // namespace

std::shared_ptr<ServerClient> require_server_client(App& app, std::string_view missing_text) {
    auto client = app.app_state().server_client.copy();
    if (!client)
        throw Error(std::string(missing_text));
    return client;
}

void fail_with_label(std::string_view label, const std::exception& error) {
    throw Error(std::string(label) + ": " + error.what());
}

boost::asio::awaitable<HttpResponse> send_call(ServerClient& client, RestCall call,
                                               const RestTexts& texts) {
    // Read outside the try block and before the request, so a missing token stops the call with
    // its own text and without the transport label.
    auto token = token_for(client, call);
    try {
        co_return co_await client.send(std::move(call.method), std::move(call.url),
                                       std::move(call.body), std::move(token), call.answer_limit);
    } catch (const HttpTransportError& error) {
        // A bare throw keeps the HttpTransportError type for the caller, while the labelled path
        // leaves as a plain Error.
        if (texts.transport.empty())
            throw;
        fail_with_label(texts.transport, error);
    }
}

void require_success(const HttpResponse& response, const RestTexts& texts) {
    // With RefusalForm::none even a 500 passes, and the caller gets the answer as if it had been
    // accepted.
    if (texts.refusal_form != RefusalForm::none && !is_success(response))
        throw Error(refusal_text(response, texts));
}

boost::asio::awaitable<HttpResponse> call_service(ServerClient& client, RestCall call,
                                                  const RestTexts& texts) {
    HttpResponse response = co_await send_call(client, std::move(call), texts);
    require_success(response, texts);
    co_return response;
}

nlohmann::json read_json(const HttpResponse& response, const RestTexts& texts) {
    try {
        return parse_untrusted_json(response.body);
    } catch (const Error& error) {
        // The same rule as for transport: no parse text means that the reader's error goes on
        // unchanged.
        if (texts.parse.empty())
            throw;
        fail_with_label(texts.parse, error);
    }
}

}  // namespace lumora
