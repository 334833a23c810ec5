#include "server/chat_extra_commands.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "app/command_args.hpp"
#include "app/command_handlers.hpp"
#include "common/json_decode.hpp"
#include "net/rest_conventions.hpp"
#include "server/rest_call.hpp"
#include "server/server_client.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr std::string_view not_connected = "Not connected to server";

// How a command reads the service's answer. Every command's texts share one
// label: "<label>: <transport error>", "<label> error: <body or status>".
struct AnswerHandling {
    std::string label;
    // Whether the status text, not the body, goes into the refusal.
    bool status_in_refusal = false;
    // Set for the commands that answer the `data` member: its reading error's label.
    std::optional<std::string> parse_label;
};

AnswerHandling plain(std::string label) {
    return {std::move(label), false, std::nullopt};
}

AnswerHandling data(std::string label, std::string parse_label, bool status_in_refusal = false) {
    return {std::move(label), status_in_refusal, std::move(parse_label)};
}

boost::asio::awaitable<ordered_json> relay(ServerClient& client, RestCall call,
                                           AnswerHandling handling) {
    const HttpResponse response = co_await strict_send(client, std::move(call), handling.label);
    const std::string refused_label = handling.label + " error";
    if (handling.status_in_refusal)
        require_success_status(response, refused_label);
    else
        require_success_body(response, refused_label);
    if (!handling.parse_label)
        co_return nullptr;
    co_return data_member(parse_answer(response, *handling.parse_label));
}

std::vector<std::string> texts(const json& value) {
    return json_decode::list(value, json_decode::text);
}

std::vector<std::int64_t> integers(const json& value) {
    return json_decode::list(value, json_decode::i64);
}

boost::asio::awaitable<ordered_json> server_pin_message(std::shared_ptr<App> app,
                                                        CommandArgs args) {
    const std::string chat = args.text("chatServerId");
    const std::string message = args.text("messageId");
    auto client = require_server_client(*app, not_connected);
    RestCall call{"POST", client->url("/api/v1/chats/{}/pin", {chat}),
                  json{{"message_id", message}}};
    co_return co_await relay(*client, std::move(call), plain("Pin message"));
}

boost::asio::awaitable<ordered_json> server_unpin_message(std::shared_ptr<App> app,
                                                          CommandArgs args) {
    const std::string chat = args.text("chatServerId");
    auto client = require_server_client(*app, not_connected);
    RestCall call{"DELETE", client->url("/api/v1/chats/{}/pin", {chat}), std::nullopt};
    co_return co_await relay(*client, std::move(call), plain("Unpin message"));
}

boost::asio::awaitable<ordered_json> server_create_poll(std::shared_ptr<App> app,
                                                        CommandArgs args) {
    const std::string chat = args.text("chatServerId");
    json body{{"question", args.text("question")},
              {"options", args.required("options", texts)},
              {"is_multiple", args.boolean("isMultiple")},
              {"is_anonymous", args.boolean("isAnonymous")}};
    auto client = require_server_client(*app, not_connected);
    RestCall call{"POST", client->url("/api/v1/chats/{}/polls", {chat}), std::move(body)};
    co_return co_await relay(*client, std::move(call), data("Create poll", "Parse poll"));
}

boost::asio::awaitable<ordered_json> server_vote_poll(std::shared_ptr<App> app, CommandArgs args) {
    const std::string poll = args.text("pollId");
    json body{{"option_indices", args.required("optionIndices", integers)}};
    auto client = require_server_client(*app, not_connected);
    RestCall call{"POST", client->url("/api/v1/polls/{}/vote", {poll}), std::move(body)};
    co_return co_await relay(*client, std::move(call), data("Vote poll", "Parse vote"));
}

boost::asio::awaitable<ordered_json> server_list_scheduled(std::shared_ptr<App> app,
                                                           CommandArgs args) {
    const std::string chat = args.text("chatServerId");
    auto client = require_server_client(*app, not_connected);
    RestCall call{"GET", client->url("/api/v1/chats/{}/scheduled", {chat}), std::nullopt};
    co_return co_await relay(*client, std::move(call),
                             data("List scheduled", "List scheduled parse", true));
}

boost::asio::awaitable<ordered_json> server_delete_scheduled(std::shared_ptr<App> app,
                                                             CommandArgs args) {
    const std::string chat = args.text("chatServerId");
    const std::string scheduled = args.text("schedId");
    auto client = require_server_client(*app, not_connected);
    RestCall call{"DELETE", client->url("/api/v1/chats/{}/scheduled/{}", {chat, scheduled}),
                  std::nullopt};
    co_return co_await relay(*client, std::move(call), plain("Delete scheduled"));
}

}  // namespace

void register_chat_extra_commands(CommandHandlers& handlers) {
    handlers.add_async("server_pin_message", server_pin_message);
    handlers.add_async("server_unpin_message", server_unpin_message);
    handlers.add_async("server_create_poll", server_create_poll);
    handlers.add_async("server_vote_poll", server_vote_poll);
    handlers.add_async("server_list_scheduled", server_list_scheduled);
    handlers.add_async("server_delete_scheduled", server_delete_scheduled);
}

}  // namespace lumora
