/*
 * Puts the contact requests the service holds within reach of the page and of native callers.
 * Plain commands are table rows that the shared REST code runs, while sending a request is a
 * coroutine of its own, because it also leaves a local trace once the service has accepted. The
 * accept and reject rows serve twice: as page commands and, through an argument object built here,
 * for native code that answers a request. Such a caller either awaits the answer and gets its
 * error, or starts a task that only logs one.
 */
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
#include "server/rest_call.hpp"
#include "server/rest_command.hpp"
#include "server/server_client.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// A request to become the user's contact, as the service lists it.
struct ServerContactRequest {
    std::string from_pk;
    std::string nickname;
    std::string avatar_url;
    // The one field that may be missing; the other three are required of every record.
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
    // The row order is the order of the array form too, so moving a row changes how arrays are
    // read: ["K", "Ann", "", "hi"] gives from_pk K, nickname Ann, an empty avatar_url and the
    // message hi.
    return table(
        Options{.wording = request_wording, .array_form = true, .missing_fields_first = false},
        required("from_pk", &ServerContactRequest::from_pk),
        required("nickname", &ServerContactRequest::nickname),
        required("avatar_url", &ServerContactRequest::avatar_url),
        optional("message", &ServerContactRequest::message));
}

// The listed requests, each written with its four fields in order.
ordered_json listed_requests(const HttpResponse& response, const RestTexts& texts) {
    try {
        return json_record::write(
            json_record::parse<std::vector<ServerContactRequest>>(response.body));
    } catch (const Error& error) {
        // Has to throw, as no value is returned on this path.
        fail_with_label(texts.parse, error);
    }
}

// `key` is the argument looked up in the command and `name` the member written to the body. The
// message has to stay optional, because send_contact_request passes contactPk alone.
constexpr RestMember new_contact[] = {
    {.name = "contact_pk", .key = "contactPk"},
    {.name = "message", .key = "message", .kind = ArgKind::optional_text},
};

// A constant of its own, not just a table row, because send_contact_request runs it as well.
constexpr RestCommand add_contact{.name = "server_add_contact",
                                  .method = "POST",
                                  .path = "/api/v1/contacts",
                                  .body = RestBody::members,
                                  .members = new_contact,
                                  .texts = {.transport = "Add contact failed",
                                            .refusal_form = RefusalForm::status_and_body,
                                            .refusal = "Add contact error"}};
// {fromPk} in the path is filled from the argument of that name, which answer_contact_request
// spells out too; rename both together.
constexpr RestCommand accept_contact{.name = "server_accept_contact",
                                     .method = "PUT",
                                     .path = "/api/v1/contacts/requests/{fromPk}/accept",
                                     .texts = {.transport = "Accept contact failed",
                                               .refusal_form = RefusalForm::status_and_body,
                                               .refusal = "Accept contact error"}};
// Takes the same argument as accept_contact, so answer_contact_request can pick either row for one
// set of arguments.
constexpr RestCommand reject_contact{.name = "server_reject_contact",
                                     .method = "PUT",
                                     .path = "/api/v1/contacts/requests/{fromPk}/reject",
                                     .texts = {.transport = "Reject contact failed",
                                               .refusal_form = RefusalForm::status_and_body,
                                               .refusal = "Reject contact error"}};

// The listing row has an `answer` function because its body is checked and rewritten before the
// page gets it; the other rows have none.
constexpr RestCommand contact_request_commands[] = {
    add_contact,
    accept_contact,
    reject_contact,
    {.name = "server_get_contact_requests",
     .method = "GET",
     .path = "/api/v1/contacts/requests",
     .texts = {.transport = "Get contact requests failed",
               .refusal_form = RefusalForm::status,
               .refusal = "Get contact requests error",
               .parse = "Parse contact requests"},
     .answer = listed_requests},
};

// The arguments of a row run on the native side; built outside the coroutine, as
// g++ 12 mis-builds initializer lists inside one.
CommandArgs contact_args(std::string command, std::string_view key, const std::string& value) {
    // With the key fromPk and the value K the arguments become {"fromPk": "K"}, the shape the rows
    // read.
    json args = json::object();
    args[std::string(key)] = value;
    return CommandArgs(std::move(command), std::move(args));
}

// The service is asked first and the local record written after it, so a refused request throws
// before anything is stored.
boost::asio::awaitable<ordered_json> send_contact_request(std::shared_ptr<App> app,
                                                          CommandArgs args) {
    const std::string recipient = args.text("recipientPk");
    auto client = require_server_client(*app, "Нет подключения к серверу");
    // The page names the key recipientPk here, but the add_contact row reads contactPk, so the
    // value is handed over under the other name.
    const CommandArgs request = contact_args(args.command(), "contactPk", recipient);
    co_await run_rest_command(*client, add_contact, request);
    try {
        // The storage lock lasts for this statement only and is taken after the await, so it is
        // not held while the coroutine is suspended.
        app->app_state().storage.lock()->add_contact_request(recipient, "", "outgoing");
    } catch (const Error&) {
        // The service holds the request; the local trace is a convenience.
    }
    co_return nullptr;
}

// Takes its parameters by value: the shared pointer keeps the client alive for the whole call, as
// answer_contact_request receives only a reference.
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

}  // namespace

boost::asio::awaitable<void> answer_contact_request(ServerClient& client, std::string from_pk,
                                                    ContactAnswer answer) {
    // A named local, so the arguments outlive the awaited call that refers to them.
    const CommandArgs args = contact_args("answer_contact_request", "fromPk", from_pk);
    // Anything but `accept` selects the reject row, so a new ContactAnswer value needs its own
    // case here.
    co_await run_rest_command(
        client, answer == ContactAnswer::accept ? accept_contact : reject_contact, args);
}

void start_contact_answer_task(App& app, std::shared_ptr<ServerClient> client, std::string from_pk,
                               ContactAnswer answer) {
    app.runtime().spawn("contact_answer_task",
                        contact_answer_task(std::move(client), std::move(from_pk), answer));
}

void register_contact_request_commands(CommandHandlers& handlers) {
    register_rest_commands(handlers, contact_request_commands);
    handlers.add_async("send_contact_request", send_contact_request);
}

}  // namespace lumora
