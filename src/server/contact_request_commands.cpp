#include "server/contact_request_commands.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "app/command_args.hpp"
#include "app/command_handlers.hpp"
#include "common/error.hpp"
#include "common/json_record.hpp"
#include "common/log.hpp"
#include "net/rest_conventions.hpp"
#include "server/rest_call.hpp"
#include "server/server_client.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr std::string_view not_connected = "Not connected to server";

boost::asio::awaitable<void> add_contact(ServerClient& client, std::string contact_pk,
                                         std::optional<std::string> message) {
    json body{{"contact_pk", contact_pk}, {"message", nullptr}};
    if (message)
        body["message"] = *message;
    RestCall call{"POST", client.url("/api/v1/contacts"), std::move(body)};
    const HttpResponse response =
        co_await strict_send(client, std::move(call), std::string_view("Add contact failed"));
    require_success(response, "Add contact error");
}

// A request to become the user's contact, as the service lists it.
struct ServerContactRequest {
    std::string from_pk;
    std::string nickname;
    std::string avatar_url;
    std::optional<std::string> message;
};

// The texts the page has always shown for a list the service answered wrongly.
constexpr json_record::Wording request_wording{
    .not_a_record = "invalid type, expected struct ServerContactRequest",
    .wrong_length =
        "invalid length {length}, expected struct ServerContactRequest with {count} "
        "elements",
    .not_a_list = "invalid type, expected a sequence",
    .wrong_type = "invalid type for `{field}`, expected {expected}",
};

// An object, or an array of the four values in field order; each field is checked in
// its turn.
constexpr auto json_record_table(std::type_identity<ServerContactRequest>) {
    using namespace json_record;
    return table(
        Options{.wording = request_wording, .array_form = true, .missing_fields_first = false},
        required("from_pk", &ServerContactRequest::from_pk),
        required("nickname", &ServerContactRequest::nickname),
        required("avatar_url", &ServerContactRequest::avatar_url),
        optional("message", &ServerContactRequest::message));
}

// The listed requests, each written with its four fields in order.
ordered_json read_request_list(std::string_view body) {
    try {
        return json_record::write(json_record::parse<std::vector<ServerContactRequest>>(body));
    } catch (const Error& error) {
        throw Error(std::string("Parse contact requests: ") + error.what());
    }
}

boost::asio::awaitable<ordered_json> send_contact_request(std::shared_ptr<App> app,
                                                          CommandArgs args) {
    const std::string recipient = args.text("recipientPk");
    auto client = require_server_client(*app, "Нет подключения к серверу");
    co_await add_contact(*client, recipient, std::nullopt);
    try {
        app->app_state().storage.lock()->add_contact_request(recipient, "", "outgoing");
    } catch (const Error&) {
        // The service holds the request; the local trace is a convenience.
    }
    co_return nullptr;
}

boost::asio::awaitable<ordered_json> server_add_contact(std::shared_ptr<App> app,
                                                        CommandArgs args) {
    const std::string contact = args.text("contactPk");
    auto message = args.optional_text("message");
    auto client = require_server_client(*app, not_connected);
    co_await add_contact(*client, contact, std::move(message));
    co_return nullptr;
}

boost::asio::awaitable<ordered_json> answer_request(std::shared_ptr<App> app, CommandArgs args,
                                                    ContactAnswer answer) {
    const std::string from = args.text("fromPk");
    auto client = require_server_client(*app, not_connected);
    co_await answer_contact_request(*client, from, answer);
    co_return nullptr;
}

boost::asio::awaitable<void> contact_answer_task(std::shared_ptr<ServerClient> client,
                                                 std::string from_pk, ContactAnswer answer) {
    try {
        co_await answer_contact_request(*client, from_pk, answer);
    } catch (const Error& error) {
        // The user's answer stands locally; the service keeps its request.
        log::server()->warn("The service was not told of the answer to {}: {}", from_pk,
                            error.what());
    }
}

boost::asio::awaitable<ordered_json> server_get_contact_requests(std::shared_ptr<App> app,
                                                                 CommandArgs) {
    auto client = require_server_client(*app, not_connected);
    RestCall call{"GET", client->url("/api/v1/contacts/requests"), std::nullopt};
    const HttpResponse response = co_await strict_send(
        *client, std::move(call), std::string_view("Get contact requests failed"));
    if (response.status < 200 || response.status > 299)
        throw Error("Get contact requests error: " + status_text(response.status));
    co_return read_request_list(response.body);
}

}  // namespace

boost::asio::awaitable<void> answer_contact_request(ServerClient& client, std::string from_pk,
                                                    ContactAnswer answer) {
    const bool accept = answer == ContactAnswer::accept;
    const std::string label = accept ? "Accept" : "Reject";
    const std::string failed_label = label + " contact failed";
    RestCall call{"PUT",
                  client.url(accept ? "/api/v1/contacts/requests/{}/accept"
                                    : "/api/v1/contacts/requests/{}/reject",
                             {from_pk}),
                  std::nullopt};
    const HttpResponse response = co_await strict_send(client, std::move(call), failed_label);
    require_success(response, label + " contact error");
}

void start_contact_answer_task(App& app, std::shared_ptr<ServerClient> client, std::string from_pk,
                               ContactAnswer answer) {
    app.runtime().spawn("contact_answer_task",
                        contact_answer_task(std::move(client), std::move(from_pk), answer));
}

void register_contact_request_commands(CommandHandlers& handlers) {
    handlers.add_async("send_contact_request", send_contact_request);
    handlers.add_async("server_add_contact", server_add_contact);
    handlers.add_async("server_accept_contact", [](std::shared_ptr<App> app, CommandArgs args) {
        return answer_request(std::move(app), std::move(args), ContactAnswer::accept);
    });
    handlers.add_async("server_reject_contact", [](std::shared_ptr<App> app, CommandArgs args) {
        return answer_request(std::move(app), std::move(args), ContactAnswer::reject);
    });
    handlers.add_async("server_get_contact_requests", server_get_contact_requests);
}

}  // namespace lumora
