#include "server/presence_signal_commands.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "app/app.hpp"
#include "app/command_args.hpp"
#include "app/command_handlers.hpp"
#include "server/direct_delivery.hpp"
#include "server/rest_call.hpp"
#include "server/server_client.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

boost::asio::awaitable<ordered_json> send_nudge(std::shared_ptr<App> app, CommandArgs args) {
    const std::string recipient = args.text("recipientPk");
    auto client = require_server_client(*app, "Нет подключения к серверу");
    co_await send_direct_message(*client, recipient, "", "nudge");
    co_return nullptr;
}

// Best effort by design: without a connection or a chat id learnt from an earlier
// delivery the signal is skipped, never sent by key and never an error.
boost::asio::awaitable<ordered_json> send_typing(std::shared_ptr<App> app, CommandArgs args) {
    const std::string recipient = args.text("recipientPk");
    const bool is_typing = args.boolean("isTyping");
    const auto client = app->app_state().server_client.copy();
    if (!client || !client->ws_connected())
        co_return nullptr;
    const auto chat_id = client->direct_chat(recipient);
    if (!chat_id)
        co_return nullptr;
    client->ws_send("typing", json{{"chat_id", *chat_id}, {"is_typing", is_typing}});
    co_return nullptr;
}

}  // namespace

void register_presence_signal_commands(CommandHandlers& handlers) {
    handlers.add_async("send_nudge", send_nudge);
    handlers.add_async("send_typing", send_typing);
}

}  // namespace lumora
