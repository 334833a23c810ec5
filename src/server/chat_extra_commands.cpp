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
#include "server/chat_extra_frames.hpp"
#include "server/rest_call.hpp"
#include "server/server_client.hpp"
#include "server/service_ids.hpp"
#include "storage/storage.hpp"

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

// A chat is named by the service's id (`chatServerId`) or by the local chat
// (`chatId`), whose service id is then looked up or learnt. Read before anything
// is sent, so a mistyped argument sends nothing.
struct NamedChat {
    std::optional<std::int64_t> local;
    std::string service;
};

NamedChat named_chat(const CommandArgs& args) {
    NamedChat chat;
    chat.local = args.optional("chatId", json_decode::i64);
    if (!chat.local)
        chat.service = args.text("chatServerId");
    return chat;
}

boost::asio::awaitable<std::string> service_chat(const std::shared_ptr<App>& app,
                                                 const std::shared_ptr<ServerClient>& client,
                                                 const NamedChat& chat) {
    if (!chat.local)
        co_return chat.service;
    co_return co_await service_chat_of(app, client, *chat.local);
}

// The service's id of the local message `msgId` of the chat: only a message whose
// post the service answered with an id has one.
std::string service_message_of(App& app, std::int64_t chat_id, std::int64_t message_id) {
    auto storage = app.app_state().storage.lock();
    const auto message = storage->get_message(message_id);
    const auto service_id = message && message->chat_id == chat_id
                                ? storage->message_service_id(message_id, "message")
                                : std::nullopt;
    if (!service_id)
        throw Error("Это сообщение нельзя закрепить");
    return *service_id;
}

boost::asio::awaitable<ordered_json> server_pin_message(std::shared_ptr<App> app,
                                                        CommandArgs args) {
    const NamedChat chat = named_chat(args);
    const auto local_message = chat.local ? std::optional(args.i64("msgId")) : std::nullopt;
    std::string message = local_message ? service_message_of(*app, *chat.local, *local_message)
                                        : args.text("messageId");
    auto client = require_server_client(*app, not_connected);
    const std::string chat_id = co_await service_chat(app, client, chat);
    RestCall call{"POST", client->url("/api/v1/chats/{}/pin", {chat_id}),
                  json{{"message_id", message}}};
    co_return co_await relay(*client, std::move(call), plain("Pin message"));
}

boost::asio::awaitable<ordered_json> server_unpin_message(std::shared_ptr<App> app,
                                                          CommandArgs args) {
    const NamedChat chat = named_chat(args);
    auto client = require_server_client(*app, not_connected);
    const std::string chat_id = co_await service_chat(app, client, chat);
    RestCall call{"DELETE", client->url("/api/v1/chats/{}/pin", {chat_id}), std::nullopt};
    co_return co_await relay(*client, std::move(call), plain("Unpin message"));
}

boost::asio::awaitable<ordered_json> server_create_poll(std::shared_ptr<App> app,
                                                        CommandArgs args) {
    const NamedChat chat = named_chat(args);
    json body{{"question", args.text("question")},
              {"options", args.required("options", texts)},
              {"is_multiple", args.boolean("isMultiple")},
              {"is_anonymous", args.boolean("isAnonymous")}};
    auto client = require_server_client(*app, not_connected);
    const std::string chat_id = co_await service_chat(app, client, chat);
    RestCall call{"POST", client->url("/api/v1/chats/{}/polls", {chat_id}), std::move(body)};
    ordered_json poll = co_await relay(*client, std::move(call), data("Create poll", "Parse poll"));
    // The poll becomes a message of the local chat; the service's frame may come first.
    if (chat.local && poll.is_object())
        keep_poll(*app, *chat.local, json::parse(poll.dump()), own_key_of(*app));
    co_return poll;
}

// The local chat of a poll record that names its service chat, when bound.
std::optional<std::int64_t> bound_chat_of(App& app, const json& poll) {
    const auto chat = poll.is_object() ? poll.find("chat_id") : poll.end();
    if (!poll.is_object() || chat == poll.end() || !chat->is_string())
        return std::nullopt;
    try {
        return app.app_state().storage.lock()->chat_with_service_id(chat->get<std::string>());
    } catch (const Error&) {
        return std::nullopt;  // the vote stands; the frame may still bring it
    }
}

boost::asio::awaitable<ordered_json> server_vote_poll(std::shared_ptr<App> app, CommandArgs args) {
    const std::string poll_id = args.text("pollId");
    json body{{"option_indices", args.required("optionIndices", integers)}};
    auto client = require_server_client(*app, not_connected);
    RestCall call{"POST", client->url("/api/v1/polls/{}/vote", {poll_id}), std::move(body)};
    ordered_json poll = co_await relay(*client, std::move(call), data("Vote poll", "Parse vote"));
    // The kept poll shows the vote even when the service's frame does not come.
    const json record = json::parse(poll.dump());
    if (const auto chat = bound_chat_of(*app, record))
        keep_poll(*app, *chat, record, own_key_of(*app));
    co_return poll;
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

// The local chat's messages that can be pinned: those the service named when
// they were posted.
ordered_json get_pinnable_messages(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::int64_t chat_id = args.i64("chatId");
    return app->app_state().storage.lock()->messages_with_service_id(chat_id, "message");
}

}  // namespace

void register_chat_extra_commands(CommandHandlers& handlers) {
    handlers.add_sync("get_pinnable_messages", get_pinnable_messages);
    handlers.add_async("server_pin_message", server_pin_message);
    handlers.add_async("server_unpin_message", server_unpin_message);
    handlers.add_async("server_create_poll", server_create_poll);
    handlers.add_async("server_vote_poll", server_vote_poll);
    handlers.add_async("server_list_scheduled", server_list_scheduled);
    handlers.add_async("server_delete_scheduled", server_delete_scheduled);
}

}  // namespace lumora
