#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.hpp"
#include "app/command_args.hpp"
#include "app/command_handlers.hpp"
#include "app/ui_event_payloads.hpp"
#include "common/error.hpp"
#include "common/json_decode.hpp"
#include "common/log.hpp"
#include "messaging/command_support.hpp"
#include "messaging/message_cipher.hpp"
#include "messaging/messaging_command_families.hpp"
#include "messaging/outbox_delivery.hpp"
#include "server/direct_delivery.hpp"
#include "server/server_client.hpp"
#include "storage/database.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

using nlohmann::json;

void require_authorised_contact(AppState& state, const std::string& peer_pk) {
    bool authorised = false;
    try {
        authorised = state.storage.lock()->is_known_unblocked_contact(peer_pk);
    } catch (const Error&) {
        // An unreadable contact list authorises no one.
    }
    if (!authorised)
        throw Error("Контакт не авторизован. Сначала отправьте запрос и дождитесь принятия.");
}

// What a sealed send stores: the message, its preview and its outbox row.
struct SealedSend {
    std::string peer_pk;
    std::string own_pk;
    std::string envelope_json;
    std::string content_type;
    std::string outbox_kind;
    std::string preview;
    std::string plaintext;
    std::optional<std::int64_t> reply_to;
    std::string failure_log;  // put before the error text
};

// Stores the message with its outbox row and, when online, claims the row for an
// immediate delivery, all in one transaction before storage is released, so the
// worker never picks the same row. Answers the new message id.
std::int64_t store_and_deliver(const std::shared_ptr<App>& app, Storage& storage,
                               const SealedSend& send, std::int64_t& chat_id) {
    AppState& state = app->app_state();
    StoredMessage message;
    message.sender_key = send.own_pk;
    message.content = send.envelope_json;
    message.content_type = send.content_type;
    message.timestamp = app->sleeper().unix_now();
    message.status = to_string(DeliveryStatus::queued);
    message.reply_to = send.reply_to;

    auto client = connected_server_client(state);
    OutboxItem row;
    {
        Transaction transaction(storage.database());
        chat_id = storage.get_or_create_direct_chat(send.peer_pk);
        message.chat_id = chat_id;
        row.msg_id = storage.insert_message(message, send.preview, send.plaintext);
        row.id = storage.enqueue_outbox(send.outbox_kind, send.peer_pk, row.msg_id,
                                        send.envelope_json, send.content_type, message.timestamp);
        // Claimed in the same commit: one sync for the whole send.
        if (client)
            storage.mark_outbox_sending(row.id);
        transaction.commit();
    }
    row.kind = send.outbox_kind;
    row.target = send.peer_pk;
    row.payload = send.envelope_json;
    row.content_type = send.content_type;

    if (client)
        spawn_outbox_delivery(app, std::move(client), row, send.failure_log);
    else
        state.outbox_wake.notify();  // the worker takes the row at once
    return row.msg_id;
}

json message_sent(App& app, std::int64_t chat_id, std::int64_t message_id) {
    try {
        emit_to_ui(app, page_events::message_sent, {.chat_id = chat_id, .msg_id = message_id});
    } catch (const std::exception&) {
        // The message is stored; the page reloads its chats anyway.
    }
    return message_id;
}

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Seals the plaintext for the peer with the own identity, taking the identity
// and then the profile, and releasing both before storage is touched.
void seal_for_peer(AppState& state, SealedSend& send, const std::vector<std::uint8_t>& plaintext) {
    auto identity = state.identity.lock();
    if (!*identity)
        throw Error(no_keypair_text);
    {
        auto profile = state.profile.lock();
        if (!*profile)
            throw Error(no_identity_text);
        send.own_pk = (*profile)->public_key;
    }
    send.envelope_json =
        envelope_to_json_text(encrypt_message((*identity)->signing_key(), send.peer_pk, plaintext));
}

json store_sealed_send(const std::shared_ptr<App>& app, AppState& state, const SealedSend& send) {
    std::int64_t chat_id = 0;
    std::int64_t message_id = 0;
    {
        auto storage = state.storage.lock();
        message_id = store_and_deliver(app, *storage, send, chat_id);
    }
    return message_sent(*app, chat_id, message_id);
}

json send_message(const std::shared_ptr<App>& app, const CommandArgs& args) {
    SealedSend send;
    send.peer_pk = args.text("recipientPk");
    const std::string text = args.text("text");
    send.reply_to = args.optional("replyTo", json_decode::i64);
    AppState& state = app->app_state();
    require_authorised_contact(state, send.peer_pk);

    seal_for_peer(state, send, bytes_of(text));
    send.content_type = "text";
    send.outbox_kind = "direct";
    send.preview = own_text_preview(text);
    send.plaintext = text;
    send.failure_log = "Server message send error: ";
    return store_sealed_send(app, state, send);
}

json send_file(const std::shared_ptr<App>& app, const CommandArgs& args) {
    SealedSend send;
    send.peer_pk = args.text("recipientPk");
    const std::string file_name = args.text("fileName");
    const std::string mime_type = args.text("mimeType");
    const std::string data_base64 = args.text("dataBase64");
    AppState& state = app->app_state();
    require_authorised_contact(state, send.peer_pk);

    // The receiver reads these three members; the order is part of the format.
    nlohmann::ordered_json file_object;
    file_object["data"] = data_base64;
    file_object["file_name"] = file_name;
    file_object["mime_type"] = mime_type;
    seal_for_peer(state, send, bytes_of(file_object.dump()));
    send.content_type = mime_type.starts_with("image/") ? "image" : "file";
    send.outbox_kind = "file";
    send.preview = "Вы: 📎 " + file_name;
    // The file record, so the chat can show the file without opening the envelope.
    send.plaintext = file_object.dump();
    send.failure_log = "Server file send error: ";
    return store_sealed_send(app, state, send);
}

// On the runtime: the file object's JSON, the seal and the store of a file of
// megabytes take seconds, which on the main thread would hold every window still.
// Sealing and storage take their own locks, as on the main thread.
boost::asio::awaitable<nlohmann::ordered_json> send_file_task(std::shared_ptr<App> app,
                                                              CommandArgs args) {
    co_return send_file(app, args);
}

boost::asio::awaitable<void> deliver_sticker_task(std::shared_ptr<ServerClient> client,
                                                  std::string peer_pk, std::string url) {
    try {
        co_await send_direct_message(*client, std::move(peer_pk), std::move(url), "sticker");
    } catch (const DeliveryError& error) {
        log::lib()->warn("Server sticker send error: {}", error.what());
    }
}

json send_sticker(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::string peer_pk = args.text("recipientPk");
    const std::string sticker_id = args.text("stickerId");
    const std::string sticker_url = args.text("stickerUrl");
    AppState& state = app->app_state();
    const std::string own_pk = own_public_key(state);
    // Stickers are not queued: without a connection one would never arrive.
    auto client = connected_server_client(state);
    if (!client)
        throw Error("Нет подключения к серверу");

    StoredMessage message;
    message.sender_key = own_pk;
    message.content = sticker_url;
    message.content_type = "sticker";
    message.sealed = false;
    message.timestamp = app->sleeper().unix_now();
    message.status = to_string(DeliveryStatus::sent);
    {
        auto storage = state.storage.lock();
        message.chat_id = storage->get_or_create_direct_chat(peer_pk);
        message.id = storage->insert_message(message, "[Стикер]", sticker_id);
    }
    app->runtime().spawn("deliver_sticker_task",
                         deliver_sticker_task(std::move(client), peer_pk, sticker_url));
    return message_sent(*app, message.chat_id, message.id);
}

}  // namespace

void add_send_commands(CommandHandlers& handlers) {
    handlers.add_sync("send_message", send_message);
    handlers.add_async("send_file", send_file_task);
    handlers.add_sync("send_sticker", send_sticker);
}

}  // namespace lumora
