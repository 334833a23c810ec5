#include "server/call_signal_commands.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "app/app.hpp"
#include "app/command_args.hpp"
#include "app/command_handlers.hpp"
#include "app/identity.hpp"
#include "common/error.hpp"
#include "server/call_signature.hpp"
#include "server/rest_call.hpp"
#include "server/server_client.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Queues the frame; a frame without a connection is dropped, as every signal is
// worthless once late.
boost::asio::awaitable<ordered_json> send_signal(App& app, const std::string& type,
                                                 const json& payload) {
    const auto client = require_server_client(app, "Not connected to server");
    client->ws_send(type, payload);
    co_return nullptr;
}

// The description as the peer gets it: signed by the identity key, so that the
// service that relays it cannot put media keys of its own in.
json signed_description(App& app, CallDescriptionKind kind, const CommandArgs& args,
                        std::string_view key, const json& description) {
    const auto identity = app.app_state().identity.lock();
    if (!identity->has_value())
        throw Error("No identity");
    try {
        return sign_call_description(**identity, kind, description);
    } catch (const Error& error) {
        throw Error("invalid args `" + std::string(key) + "` for command `" + args.command() +
                    "`: " + error.what());
    }
}

// Every argument is read before the session is looked at, and the description
// signed only for a frame that can be sent.
boost::asio::awaitable<ordered_json> send_call_invite(std::shared_ptr<App> app, CommandArgs args) {
    const std::string to_pk = args.text("toPk");
    const std::string call_type = args.text("callType");
    const json offer = args.value("offer");
    const auto client = require_server_client(*app, "Not connected to server");
    client->ws_send(
        "call_invite",
        {{"to_pk", to_pk},
         {"call_type", call_type},
         {"data", signed_description(*app, CallDescriptionKind::offer, args, "offer", offer)}});
    co_return nullptr;
}

boost::asio::awaitable<ordered_json> send_call_answer(std::shared_ptr<App> app, CommandArgs args) {
    const std::string to_pk = args.text("toPk");
    const json answer = args.value("answer");
    const auto client = require_server_client(*app, "Not connected to server");
    client->ws_send(
        "call_answer",
        {{"to_pk", to_pk},
         {"data", signed_description(*app, CallDescriptionKind::answer, args, "answer", answer)}});
    co_return nullptr;
}

boost::asio::awaitable<ordered_json> send_call_ice(std::shared_ptr<App> app, CommandArgs args) {
    const json payload{{"to_pk", args.text("toPk")}, {"data", args.value("candidate")}};
    co_return co_await send_signal(*app, "call_ice", payload);
}

boost::asio::awaitable<ordered_json> send_call_hangup(std::shared_ptr<App> app, CommandArgs args) {
    const json payload{{"to_pk", args.text("toPk")}, {"reason", args.text("reason")}};
    co_return co_await send_signal(*app, "call_hangup", payload);
}

}  // namespace

void register_call_signal_commands(CommandHandlers& handlers) {
    handlers.add_async("send_call_invite", send_call_invite);
    handlers.add_async("send_call_answer", send_call_answer);
    handlers.add_async("send_call_ice", send_call_ice);
    handlers.add_async("send_call_hangup", send_call_hangup);
}

}  // namespace lumora
