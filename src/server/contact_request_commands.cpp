#include "server/contact_request_commands.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "app/command_args.hpp"
#include "app/command_handlers.hpp"
#include "common/error.hpp"
#include "common/json_decode.hpp"
#include "common/log.hpp"
#include "server/rest_call.hpp"
#include "net/rest_conventions.hpp"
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

constexpr std::array<const char*, 4> request_members{"from_pk", "nickname", "avatar_url",
                                                     "message"};

bool is_request_member(const std::string& key) {
    return std::find(request_members.begin(), request_members.end(), key) != request_members.end();
}

// The listed requests as JSON. A request naming one of its members twice is refused:
// the JSON reader alone would keep the last silently.
json parse_request_list(const std::string& body) {
    // Per open container: whether it is an object, and the request members seen in it.
    std::vector<std::pair<bool, std::set<std::string>>> open;
    const auto refuse_repeats = [&open](int, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
                open.push_back({true, {}});
                break;
            case json::parse_event_t::array_start:
                open.push_back({false, {}});
                break;
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                open.pop_back();
                break;
            case json::parse_event_t::key: {
                const std::string key = parsed.get<std::string>();
                const bool in_request = open.size() == 2 && !open[0].first && open[1].first;
                if (in_request && is_request_member(key) && !open[1].second.insert(key).second)
                    throw Error("duplicate field `" + key + "`");
                break;
            }
            default:
                break;
        }
        return true;
    };
    return json::parse(body, refuse_repeats);
}

// One request as the service lists it: an object, or an array of the four
// values in member order.
ordered_json read_request(const json& value) {
    const auto& names = request_members;
    json object = value;
    if (value.is_array()) {
        if (value.size() != 4)
            throw Error("invalid length " + std::to_string(value.size()) +
                        ", expected struct ServerContactRequest with 4 elements");
        object = json::object();
        for (std::size_t i = 0; i < 4; ++i)
            object[names[i]] = value[i];
    } else if (!value.is_object()) {
        throw Error("invalid type, expected struct ServerContactRequest");
    }
    ordered_json record;
    for (const char* name : {"from_pk", "nickname", "avatar_url"}) {
        const auto member = object.find(name);
        if (member == object.end())
            throw Error(std::string("missing field `") + name + "`");
        if (!member->is_string())
            throw Error(std::string("invalid type for `") + name + "`, expected a string");
        record[name] = *member;
    }
    const auto message = object.find("message");
    if (message == object.end() || message->is_null())
        record["message"] = nullptr;
    else if (message->is_string())
        record["message"] = *message;
    else
        throw Error("invalid type for `message`, expected a string");
    return record;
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
    try {
        const json body = parse_request_list(response.body);
        if (!body.is_array())
            throw Error("invalid type, expected a sequence");
        ordered_json records = ordered_json::array();
        for (const json& element : body)
            records.push_back(read_request(element));
        co_return records;
    } catch (const json::exception& error) {
        throw Error(std::string("Parse contact requests: ") + error.what());
    } catch (const Error& error) {
        throw Error(std::string("Parse contact requests: ") + error.what());
    }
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
