/*
 * Answers an incoming message with the user's away or do-not-disturb text, at most once per peer
 * in each window. due_reply_text decides whether a reply is due and claims the window;
 * send_auto_reply then encrypts the text, stores the user's copy and hands the envelope to a
 * background task. Storage, the reply log and the identity are each locked in turn, one released
 * before the next is taken, which keeps lock order out of question here.
 */
#include "messaging/auto_reply.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "common/error.hpp"
#include "common/log.hpp"
#include "messaging/command_support.hpp"
#include "messaging/encrypted_message.hpp"
#include "messaging/message_cipher.hpp"
#include "messaging/settings.hpp"
#include "messaging/stealth_list.hpp"
#include "server/direct_delivery.hpp"
#include "server/server_client.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

// Seconds during which a peer already answered gets no second reply.
constexpr std::int64_t auto_reply_window = 600;

// Takes its arguments by value because the coroutine runs on after send_auto_reply has returned;
// references to the caller's strings would dangle.
boost::asio::awaitable<void> deliver_auto_reply_task(std::shared_ptr<ServerClient> client,
                                                     std::string peer_pk, std::string content) {
    try {
        co_await send_direct_message(*client, std::move(peer_pk), std::move(content), "text");
    } catch (const DeliveryError&) {
        // An automatic reply is a courtesy; a lost one is not worth a record.
    }
}

// An automatic reply of the peer's, as far as this program can tell: one of the
// default texts, or one of the user's own (two programs with the same texts).
// Answering it would have two absent users answer each other.
bool is_automatic_reply_text(std::string_view received, const std::vector<std::string>& own) {
    // The defaults are compared even when the user has texts of their own, since the peer may
    // still use them. Only an exact match counts.
    if (received == default_away_message || received == default_dnd_message)
        return true;
    return std::find(own.begin(), own.end(), received) != own.end();
}

// Not a plain query: returning a text also records the time for this peer. Call it once per
// message; if a later step fails, the window stays claimed.
std::optional<std::string> due_reply_text(App& app, const std::string& peer_pk,
                                          std::string_view received_text) {
    AppState& state = app.app_state();
    std::string status, away, dnd;
    std::vector<std::string> stealth;
    {
        auto storage = state.storage.lock();
        // An unreadable setting counts as an unset one. For the status that means the empty text,
        // hence no reply.
        auto setting = [&](std::string_view key, std::string_view fallback) {
            try {
                return storage->get_setting(key).value_or(std::string(fallback));
            } catch (const Error& error) {
                log::lib()->warn("Setting {} not read for the automatic reply: {}", key,
                                 error.what());
                return std::string(fallback);
            }
        };
        status = setting("status", "");
        away = setting("away_message", default_away_message);
        dnd = setting("dnd_message", default_dnd_message);
        stealth = read_stealth_list(*storage);
    }
    std::optional<std::string> text;
    if (status == "away")
        text = away;
    else if (status == "dnd")
        text = dnd;
    if (!text || is_automatic_reply_text(received_text, {away, dnd}))
        return std::nullopt;
    for (const std::string& hidden_from : stealth)
        if (hidden_from == peer_pk)
            return std::nullopt;
    const std::int64_t now = app.sleeper().unix_now();
    auto log = state.auto_reply_log.lock();
    // A new peer's entry starts at zero, far more than 600 seconds before any current Unix time,
    // so the first message is answered.
    auto& last = (*log)[peer_pk];
    // Answered at 1000, a peer gets nothing through 1600 and a reply from 1601. Unanswered
    // messages leave the time alone, so steady writing does not extend the window. Check and
    // update share one lock, so two messages at once yield one reply.
    if (now - last <= auto_reply_window)
        return std::nullopt;
    last = now;
    return text;
}

}  // namespace

void send_auto_reply(const std::shared_ptr<App>& app, const std::string& peer_pk,
                     std::string_view received_text) {
    const auto text = due_reply_text(*app, peer_pk, received_text);
    if (!text)
        return;
    AppState& state = app->app_state();
    const std::string own_pk = own_public_key_or_empty(state);
    if (own_pk.empty())
        return;
    std::string envelope;
    // Sealed before anything is stored, so a failure here leaves no reply in the chat. The
    // identity stays locked while its signing key is in use.
    try {
        auto identity = state.identity.lock();
        if (!*identity)
            return;
        const std::vector<std::uint8_t> bytes(text->begin(), text->end());
        envelope =
            envelope_to_json_text(encrypt_message((*identity)->signing_key(), peer_pk, bytes));
    } catch (const Error& error) {
        log::lib()->warn("Automatic reply not sealed: {}", error.what());
        return;
    }
    StoredMessage reply;
    reply.sender_key = own_pk;
    reply.content = *text;
    reply.content_type = "text";
    reply.timestamp = app->sleeper().unix_now();
    reply.status = to_string(DeliveryStatus::sent);
    // Failing to get the chat abandons the reply, while failing to insert the message only logs a
    // warning.
    try {
        auto storage = state.storage.lock();
        reply.chat_id = storage->get_or_create_direct_chat(peer_pk);
        try {
            storage->insert_message(reply, "Вы: " + *text, *text);
        } catch (const Error& error) {
            // The peer still gets the answer; only the user's copy is missing.
            log::lib()->warn("Automatic reply not stored: {}", error.what());
        }
    } catch (const Error& error) {
        log::lib()->warn("Automatic reply not sent, no chat: {}", error.what());
        return;
    }
    // The task owns its copy of the client pointer, which keeps the client alive until delivery
    // ends; nothing here waits for that.
    if (auto client = state.server_client.copy())
        app->runtime().spawn("deliver_auto_reply_task",
                             deliver_auto_reply_task(std::move(client), peer_pk, envelope));
}

}  // namespace lumora
