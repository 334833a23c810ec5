/*
 * Takes a client's text frame, checks its JSON envelope of a type string and a payload object, and
 * dispatches on the type. Typing and call signals are rewritten here with the sender's key taken
 * from the connection, then sent live to their receivers; other types go to the organisation's
 * handler. A typing or call frame that fails a check is dropped without an answer to the client.
 */
#include "socket_frames.hpp"

#include <array>

#include "common/error.hpp"
#include "json_io.hpp"
#include "org_frames.hpp"

namespace lumora::devserver {
namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 4> call_signals{"call_invite", "call_answer", "call_ice",
                                                       "call_hangup"};

// Only a member may signal typing, and an unknown chat and a foreign one are dropped alike.
void relay_typing(ServiceState& state, const std::string& sender_pk, const json& payload) {
    const auto chat_id = payload.find("chat_id");
    if (chat_id == payload.end() || !chat_id->is_string())
        return;
    const auto chat = state.chats.find(chat_id->get<std::string>());
    if (chat == state.chats.end() || !chat->second.has_member(sender_pk))
        return;
    // A missing or non-boolean is_typing counts as true; only an explicit false says that typing
    // stopped.
    const auto is_typing = payload.find("is_typing");
    const bool typing =
        is_typing == payload.end() || !is_typing->is_boolean() || is_typing->get<bool>();
    const json frame{{"chat_id", chat->second.id}, {"sender_pk", sender_pk}, {"is_typing", typing}};
    for (const std::string& member : chat->second.members) {
        if (member != sender_pk)
            state.relay.send_live(member, "typing", frame);
    }
}

void relay_call_signal(ServiceState& state, std::string_view type, const std::string& sender_pk,
                       json payload) {
    const auto to_pk = payload.find("to_pk");
    if (to_pk == payload.end() || !to_pk->is_string())
        return;
    // Copied out because erasing to_pk below destroys the string the iterator refers to.
    const std::string addressee = to_pk->get<std::string>();
    if (addressee == sender_pk)
        return;
    payload.erase("to_pk");
    // Overwrites any from_pk the client supplied, so the receiver sees the key of the connection.
    // The other members pass through unchanged.
    payload["from_pk"] = sender_pk;
    state.relay.send_live(addressee, type, payload);
}

}  // namespace

void handle_client_frame(ServiceState& state, const Connection& from, std::string_view text) {
    json frame;
    try {
        frame = parse_bounded(text);
    } catch (const Error&) {
        return;  // nested too deeply: dropped like any frame the service cannot use
    }
    if (!frame.is_object())
        return;
    const auto type = frame.find("type");
    const auto payload = frame.find("payload");
    if (type == frame.end() || !type->is_string() || payload == frame.end() ||
        !payload->is_object()) {
        return;
    }
    const std::string kind = type->get<std::string>();
    if (kind == "typing") {
        relay_typing(state, from.user_pk(), *payload);
    } else if (std::find(call_signals.begin(), call_signals.end(), kind) != call_signals.end()) {
        relay_call_signal(state, kind, from.user_pk(), *payload);
    } else {
        handle_org_frame(state, from.user_pk(), kind, *payload);
    }
}

}  // namespace lumora::devserver
