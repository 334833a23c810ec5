/*
 * Delivers messages and creates group chats through the service's REST calls. A message goes out
 * in two steps: the peer's key is turned into a chat id, from the client's cache or by asking the
 * service, and the content is then posted into that chat. Failed calls in both steps surface as
 * DeliveryError, whose flag tells the caller whether to try again. Group creation has no such flag
 * and reports its failures as plain Error.
 */
#include "server/direct_delivery.hpp"

#include <nlohmann/json.hpp>

#include "net/rest_conventions.hpp"
#include "server/rest_call.hpp"
#include "server/server_client.hpp"

namespace lumora {
namespace {

using nlohmann::json;

constexpr RestTexts create_texts{.transport = "Create direct chat failed",
                                 .refusal_form = RefusalForm::status_and_body,
                                 .refusal = "Create chat error",
                                 .parse = "Parse chat response"};
// An error carrying the parse text from read_json stays inside posted_message_id, since an
// accepted post is not undone by an odd answer.
constexpr RestTexts send_texts{.transport = "Send message failed",
                               .refusal_form = RefusalForm::status_and_body,
                               .refusal = "Send message error",
                               .parse = "Parse post answer"};
constexpr RestTexts group_texts{.transport = "Create group",
                                .refusal_form = RefusalForm::body,
                                .refusal = "Create group error",
                                .parse = "Parse group"};

// Sends one call of the delivery and hands back its 2xx answer.
boost::asio::awaitable<HttpResponse> accepted_answer(ServerClient& client, RestCall call,
                                                     const RestTexts& texts) {
    // Declared outside the try blocks because the second one needs its status.
    HttpResponse response;
    try {
        response = co_await send_call(client, std::move(call), texts);
    } catch (const Error& error) {
        // No answer at all, or no session to send with: worth another try.
        throw DeliveryError(error.what(), true);
    }
    // Kept apart from the sending above because both steps throw Error but differ in meaning: here
    // an answer exists, and its status decides. A 503 is worth a retry, a 403 is not.
    try {
        require_success(response, texts);
    } catch (const Error& error) {
        throw DeliveryError(error.what(), is_retryable_status(response.status));
    }
    co_return response;
}

// The posted message's id in a 2xx answer, when it names one.
std::optional<std::string> posted_message_id(const HttpResponse& response) {
    json answer;
    try {
        // The message is already accepted at this point, so an unreadable body must not become an
        // error that makes the caller send it again.
        answer = read_json(response, send_texts);
    } catch (const Error&) {
        return std::nullopt;
    }
    const auto id = answer.is_object() ? answer.find("id") : answer.end();
    if (!answer.is_object() || id == answer.end())
        return std::nullopt;
    if (id->is_string() && !id->get<std::string>().empty())
        return id->get<std::string>();
    // The digits become the id: {"id": 42} gives "42", while {"id": 4.5} and {"id": ""} give none.
    if (id->is_number_integer())
        return id->dump();
    return std::nullopt;
}

}  // namespace

boost::asio::awaitable<std::string> open_direct_chat(ServerClient& client, std::string peer_pk) {
    if (auto cached = client.direct_chat(peer_pk))
        co_return *cached;
    RestCall call{"POST", client.url("/api/v1/chats/direct"), json{{"peer_pk", peer_pk}}};
    const HttpResponse response = co_await accepted_answer(client, std::move(call), create_texts);
    json answer;
    try {
        // Asking again is harmless, as the service finds the chat it may just have created; hence
        // the retryable error.
        answer = read_json(response, create_texts);
    } catch (const Error& error) {
        throw DeliveryError(error.what(), true);
    }
    const auto id = answer.is_object() ? answer.find("id") : answer.end();
    // Stricter than the id of a posted message: a numeric chat id is not accepted here.
    if (!answer.is_object() || id == answer.end() || !id->is_string())
        throw DeliveryError("No chat id in response", true);
    const std::string chat_id = id->get<std::string>();
    try {
        // Called only for its check, the result is dropped: the id later becomes a segment of the
        // message path.
        encode_path_segment(chat_id);
    } catch (const Error& error) {
        // Never cached: every later message to the peer would stick on it too.
        throw DeliveryError(std::string("Unusable chat id in response: ") + error.what(), false);
    }
    // Must stay behind the checks above, since a cached id is returned without being checked
    // again.
    client.remember_direct_chat(peer_pk, chat_id);
    co_return chat_id;
}

bool is_retryable_status(unsigned status) {
    // 401 counts as passing because a later login can bring a new token. 404 gives false, as does
    // a status outside the listed values, such as 600.
    return status == 401 || status == 408 || status == 429 || (status >= 500 && status <= 599);
}

boost::asio::awaitable<DirectPost> send_direct_message(ServerClient& client, std::string peer_pk,
                                                       std::string content,
                                                       std::string content_type,
                                                       std::string client_id) {
    DirectPost post;
    // If the chat cannot be opened, the DeliveryError leaves from here and nothing has been
    // posted.
    post.chat_id = co_await open_direct_chat(client, peer_pk);
    const std::string& chat_id = post.chat_id;
    json body{{"content", content}, {"type", content_type}};
    // Without an id the member is left out altogether, not sent as an empty text.
    if (!client_id.empty())
        body["client_id"] = client_id;
    RestCall call{"POST", client.url("/api/v1/chats/{chatId}/messages", {{"chatId", chat_id}}),
                  std::move(body)};
    // The answer may carry the message back.
    call.answer_limit = message_answer_limit;
    const HttpResponse response = co_await accepted_answer(client, std::move(call), send_texts);
    post.message_id = posted_message_id(response);
    co_return post;
}

boost::asio::awaitable<std::string> create_group_chat(ServerClient& client, std::string name,
                                                      std::vector<std::string> member_keys) {
    RestCall call{"POST", client.url("/api/v1/chats/group"),
                  json{{"members", member_keys}, {"name", name}}};
    // Uses call_service and not accepted_answer, so errors carry no retry flag.
    const HttpResponse response = co_await call_service(client, std::move(call), group_texts);
    const json answer = read_json(response, group_texts);
    // The id at the top level when the answer has one there, else inside `data`.
    const json holder = answer.is_object() && answer.contains("id") ? answer : data_member(answer);
    // Only one place is searched: {"id": "g1"} and {"data": {"id": "g1"}} both give g1, but a
    // top-level id that is not a text fails even when `data` holds a good one.
    const auto id = holder.is_object() ? holder.find("id") : holder.end();
    if (!holder.is_object() || id == holder.end() || !id->is_string())
        throw Error("No group id in response");
    co_return id->get<std::string>();
}

}  // namespace lumora
