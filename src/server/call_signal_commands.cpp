#include "server/call_signal_commands.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "app/app.hpp"
#include "app/command_args.hpp"
#include "app/command_handlers.hpp"
#include "app/identity.hpp"
#include "common/clock.hpp"
#include "common/error.hpp"
#include "server/call_id_ledger.hpp"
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

// The description as the peer gets it: signed by the identity key for this
// call between these two keys, now, so that the service that relays it can
// neither put media keys of its own in nor use it for any other call.
json signed_description(App& app, CallDescriptionKind kind, const CommandArgs& args,
                        std::string_view key, const std::string& peer_key,
                        const std::string& call_id, const json& description) {
    const auto identity = app.app_state().identity.lock();
    if (!identity->has_value())
        throw Error("No identity");
    const std::string own_key = (*identity)->public_key_base58();
    const CallParties parties = kind == CallDescriptionKind::offer
                                    ? CallParties{.caller_key = own_key, .callee_key = peer_key}
                                    : CallParties{.caller_key = peer_key, .callee_key = own_key};
    try {
        return sign_call_description(**identity, kind, parties, call_id, unix_now(), description);
    } catch (const Error& error) {
        throw Error("invalid args `" + std::string(key) + "` for command `" + args.command() +
                    "`: " + error.what());
    }
}

// Every argument is read before the session is looked at, and the description
// signed only for a frame that can be sent. Each invitation is a new call id,
// which the peer's answer must name.
boost::asio::awaitable<ordered_json> send_call_invite(std::shared_ptr<App> app, CommandArgs args) {
    const std::string to_pk = args.text("toPk");
    const std::string call_type = args.text("callType");
    const json offer = args.value("offer");
    const auto client = require_server_client(*app, "Not connected to server");
    const std::string call_id = new_call_id();
    json data =
        signed_description(*app, CallDescriptionKind::offer, args, "offer", to_pk, call_id, offer);
    process_call_ids().lock()->own_offer(to_pk, call_id, unix_now());
    client->ws_send("call_invite",
                    {{"to_pk", to_pk}, {"call_type", call_type}, {"data", std::move(data)}});
    co_return nullptr;
}

// The answer names the call id of the caller's last signed offer; to a caller
// who did not sign, a fresh one.
boost::asio::awaitable<ordered_json> send_call_answer(std::shared_ptr<App> app, CommandArgs args) {
    const std::string to_pk = args.text("toPk");
    const json answer = args.value("answer");
    const auto client = require_server_client(*app, "Not connected to server");
    std::string call_id = process_call_ids().lock()->offer_to_answer(to_pk);
    if (call_id.empty())
        call_id = new_call_id();
    client->ws_send("call_answer",
                    {{"to_pk", to_pk},
                     {"data", signed_description(*app, CallDescriptionKind::answer, args, "answer",
                                                 to_pk, call_id, answer)}});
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
