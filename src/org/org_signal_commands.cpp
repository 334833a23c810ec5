#include "org/org_signal_commands.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "app/app.hpp"
#include "app/command_args.hpp"
#include "app/command_handlers.hpp"
#include "org/org_answers.hpp"
#include "server/server_client.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Typing is worthless once late: without a client or a connection it is dropped
// and the command still answers null.
boost::asio::awaitable<ordered_json> server_send_org_typing(std::shared_ptr<App> app,
                                                            CommandArgs args) {
    json payload = json::object();
    payload["org_id"] = args.text("orgId");
    payload["channel_id"] = args.text("channelId");
    payload["is_typing"] = args.boolean("isTyping");
    payload["nickname"] = args.text("nickname");
    if (const auto client = app->app_state().server_client.copy())
        client->ws_send("org_typing", payload);
    co_return nullptr;
}

// A lost signal is not reported: the peer connection simply does not form.
boost::asio::awaitable<ordered_json> server_send_meeting_signal(std::shared_ptr<App> app,
                                                                CommandArgs args) {
    json payload = json::object();
    payload["org_id"] = args.text("orgId");
    payload["meeting_id"] = args.text("meetingId");
    const std::string type = "org_meeting_" + args.text("signalType");
    payload["to_pk"] = args.text("toPk");
    payload["data"] = args.value("data");
    const auto client = require_org_client(*app);
    client->ws_send(type, payload);
    co_return nullptr;
}

}  // namespace

void register_org_signal_commands(CommandHandlers& handlers) {
    handlers.add_async("server_send_org_typing", server_send_org_typing);
    handlers.add_async("server_send_meeting_signal", server_send_meeting_signal);
}

}  // namespace lumora
