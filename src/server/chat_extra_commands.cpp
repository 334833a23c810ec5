/*
 * Carries out the page's commands for pins, polls and scheduled messages as REST calls to the
 * service. The commands written out here share one course: read the arguments, require a
 * connection, find the service's id for the chat, send the request. Polls that come back are also
 * stored through keep_poll, the same function the service's poll frames use, so the answer and the
 * frame meet in one stored message. The scheduled-message commands need no code of their own and
 * are described by a table.
 */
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
#include "server/chat_extra_frames.hpp"
#include "server/rest_call.hpp"
#include "server/rest_command.hpp"
#include "server/server_client.hpp"
#include "server/service_ids.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr std::string_view not_connected = "Not connected to server";

// Every text of a command shares one label: "<label>: <transport error>",
// "<label> error: <body>".
constexpr RestTexts pin_texts{
    .transport = "Pin message", .refusal_form = RefusalForm::body, .refusal = "Pin message error"};
// No parse text here or for pinning, as the answers to these two are not read.
constexpr RestTexts unpin_texts{.transport = "Unpin message",
                                .refusal_form = RefusalForm::body,
                                .refusal = "Unpin message error"};
constexpr RestTexts create_poll_texts{.transport = "Create poll",
                                      .refusal_form = RefusalForm::body,
                                      .refusal = "Create poll error",
                                      .parse = "Parse poll"};
constexpr RestTexts vote_texts{.transport = "Vote poll",
                               .refusal_form = RefusalForm::body,
                               .refusal = "Vote poll error",
                               .parse = "Parse vote"};

// Each row becomes a command of its own when the table is registered. The array has static
// storage, so its rows stay valid for as long as the program runs.
constexpr RestCommand scheduled_commands[] = {
    {.name = "server_list_scheduled",
     .method = "GET",
     .path = "/api/v1/chats/{chatServerId}/scheduled",
     .texts = {.transport = "List scheduled",
               .refusal_form = RefusalForm::status,
               .refusal = "List scheduled error",
               .parse = "List scheduled parse"},
     .answer = rest_answer::data},
    {.name = "server_delete_scheduled",
     .method = "DELETE",
     .path = "/api/v1/chats/{chatServerId}/scheduled/{schedId}",
     .texts = {.transport = "Delete scheduled",
               .refusal_form = RefusalForm::body,
               .refusal = "Delete scheduled error"}},
};

// Gives args.required a decoder for a whole list, as json_decode::text handles just one value.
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
    // When this is set, `service` stays empty and must not be used directly; service_chat gives
    // the right id in both cases.
    std::optional<std::int64_t> local;
    std::string service;
};

// `chatId` goes first: when it is given, `chatServerId` is not read at all, so it may be missing
// or come along unused.
NamedChat named_chat(const CommandArgs& args) {
    NamedChat chat;
    chat.local = args.optional("chatId", json_decode::i64);
    if (!chat.local)
        chat.service = args.text("chatServerId");
    return chat;
}

// `chat` and the pointers are taken by reference in a coroutine, so the caller must keep them
// alive until it finishes. The callers here do, as they hold them as locals and await at once.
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
    // One lock covers both reads, so the message and its service id belong to the same state. This
    // is a plain function, so the lock is gone before a caller suspends.
    auto storage = app.app_state().storage.lock();
    const auto message = storage->get_message(message_id);
    // A message of another chat is treated like one that does not exist. With chat 3 given and a
    // message that lies in chat 5, the lookup is skipped and the error below is thrown.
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
    // The way the chat is named decides how the message is named: `msgId` goes with `chatId`,
    // `messageId` with `chatServerId`. The two cannot be mixed.
    const auto local_message = chat.local ? std::optional(args.i64("msgId")) : std::nullopt;
    // Looked up before the connection is required, so a message that cannot be pinned is reported
    // as such even when offline.
    std::string message = local_message ? service_message_of(*app, *chat.local, *local_message)
                                        : args.text("messageId");
    // The shared pointer is held in the coroutine, so the client outlives both awaits even if the
    // session is replaced meanwhile.
    auto client = require_server_client(*app, not_connected);
    const std::string chat_id = co_await service_chat(app, client, chat);
    RestCall call{"POST", client->url("/api/v1/chats/{chat}/pin", {{"chat", chat_id}}),
                  json{{"message_id", message}}};
    co_await call_service(*client, std::move(call), pin_texts);
    co_return nullptr;
}

boost::asio::awaitable<ordered_json> server_unpin_message(std::shared_ptr<App> app,
                                                          CommandArgs args) {
    const NamedChat chat = named_chat(args);
    auto client = require_server_client(*app, not_connected);
    const std::string chat_id = co_await service_chat(app, client, chat);
    // The request names only the chat and has no body: which message is pinned need not be known
    // to take the pin off.
    RestCall call{"DELETE", client->url("/api/v1/chats/{chat}/pin", {{"chat", chat_id}}),
                  std::nullopt};
    co_await call_service(*client, std::move(call), unpin_texts);
    co_return nullptr;
}

boost::asio::awaitable<ordered_json> server_create_poll(std::shared_ptr<App> app,
                                                        CommandArgs args) {
    const NamedChat chat = named_chat(args);
    // All four members are read before the connection is looked at, so a wrong argument is
    // reported first and nothing has been sent by then.
    json body{{"question", args.text("question")},
              {"options", args.required("options", texts)},
              {"is_multiple", args.boolean("isMultiple")},
              {"is_anonymous", args.boolean("isAnonymous")}};
    auto client = require_server_client(*app, not_connected);
    const std::string chat_id = co_await service_chat(app, client, chat);
    RestCall call{"POST", client->url("/api/v1/chats/{chat}/polls", {{"chat", chat_id}}),
                  std::move(body)};
    const HttpResponse response =
        co_await call_service(*client, std::move(call), create_poll_texts);
    // Kept in an ordered_json so that the page gets the members in the service's order. keep_poll
    // takes the other JSON type, hence the trip through text below.
    ordered_json poll = rest_answer::data(response, create_poll_texts);
    // The poll becomes a message of the local chat; the service's frame may come first.
    if (chat.local && poll.is_object())
        keep_poll(*app, *chat.local, json::parse(poll.dump()), own_key_of(*app));
    // The page gets the service's record whether or not it could be stored: keep_poll's result is
    // not looked at.
    co_return poll;
}

// The local chat of a poll record that names its service chat, when bound.
std::optional<std::int64_t> bound_chat_of(App& app, const json& poll) {
    // The iterator may only be dereferenced for an object that has the member, so the check below
    // asks for the type again before it looks at the iterator.
    const auto chat = poll.is_object() ? poll.find("chat_id") : poll.end();
    if (!poll.is_object() || chat == poll.end() || !chat->is_string())
        return std::nullopt;
    try {
        // Only looks up a chat that is already bound. Unlike service_chat it asks the service for
        // nothing.
        return app.app_state().storage.lock()->chat_with_service_id(chat->get<std::string>());
    } catch (const Error&) {
        return std::nullopt;  // the vote stands; the frame may still bring it
    }
}

boost::asio::awaitable<ordered_json> server_vote_poll(std::shared_ptr<App> app, CommandArgs args) {
    const std::string poll_id = args.text("pollId");
    // The votes go as positions in the poll's option list, so [0, 2] stands for the first and
    // third option.
    json body{{"option_indices", args.required("optionIndices", integers)}};
    auto client = require_server_client(*app, not_connected);
    RestCall call{"POST", client->url("/api/v1/polls/{poll}/vote", {{"poll", poll_id}}),
                  std::move(body)};
    const HttpResponse response = co_await call_service(*client, std::move(call), vote_texts);
    ordered_json poll = rest_answer::data(response, vote_texts);
    // The kept poll shows the vote even when the service's frame does not come.
    const json record = json::parse(poll.dump());
    // Without a bound chat nothing is stored, and the answer still goes to the page. With one, the
    // record replaces the stored poll of the same id, or becomes a new message if there is none
    // yet.
    if (const auto chat = bound_chat_of(*app, record))
        keep_poll(*app, *chat, record, own_key_of(*app));
    co_return poll;
}

// The local chat's messages that can be pinned: those the service named when
// they were posted.
ordered_json get_pinnable_messages(const std::shared_ptr<App>& app, const CommandArgs& args) {
    // Asks for the same "message" kind of id that service_message_of looks up, so what is listed
    // here can also be pinned. Polls are stored under the kind "poll" and do not appear.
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
    register_rest_commands(handlers, scheduled_commands);
}

}  // namespace lumora
