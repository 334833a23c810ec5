#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "app/command_handlers.hpp"
#include "app/identity.hpp"
#include "app/ui_event_payloads.hpp"
#include "common/error.hpp"
#include "messaging/command_support.hpp"
#include "messaging/encrypted_message.hpp"
#include "messaging/message_cipher.hpp"
#include "messaging/messaging_command_families.hpp"
#include "messaging/random_source.hpp"
#include "storage/database.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

using json = nlohmann::ordered_json;

// Edits and deletions change only the user's own messages. The message is
// found by its id alone, in whichever chat it lies.
StoredMessage require_own_message(Storage& storage, std::int64_t message_id,
                                  std::string_view own_key) {
    std::optional<StoredMessage> message;
    try {
        message = storage.get_message(message_id);
    } catch (const Error&) {
        // A row that cannot be read is as good as missing here.
    }
    if (!message)
        throw Error("Message not found");
    if (message->sender_key != own_key)
        throw Error("Not your message");
    return std::move(*message);
}

// Copies still waiting in the outbox would reach their peers with the old
// text: each is sealed again for its own recipient, at the message's time.
void reseal_unsent_copies(Storage& storage, const Identity& identity, const StoredMessage& message,
                          const std::string& new_text) {
    const std::vector<std::uint8_t> bytes(new_text.begin(), new_text.end());
    for (const OutboxItem& row : storage.unsent_outbox_for_message(message.id)) {
        const EncryptedMessage envelope = encrypt_message(identity.signing_key(), row.target, bytes,
                                                          system_random(), message.timestamp);
        storage.replace_outbox_payload(row.id, envelope_to_json_text(envelope));
    }
}

json edit_message_cmd(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::int64_t message_id = args.i64("msgId");
    args.i64("chatId");  // required, though the message is found by its id alone
    const std::string new_text = args.text("newText");
    AppState& state = app->app_state();
    const std::string own_key = own_public_key(state);
    {
        // Identity before storage, the application's lock order.
        auto identity = state.identity.lock();
        auto storage = state.storage.lock();
        const StoredMessage message = require_own_message(*storage, message_id, own_key);
        // A picture, file or sticker keeps its file record or address in its
        // content; typed text would replace the user's only copy.
        if (message.content_type != "text")
            throw Error("Можно изменить только текстовое сообщение");
        Transaction transaction(storage->database());
        // The new text is kept in the clear, as content and as plain text, so
        // search finds the message by what it says now.
        storage->edit_message(message_id, new_text);
        storage->follow_edit_in_chat_preview(message_id, own_text_preview(new_text));
        if (storage->has_unsent_outbox(message_id)) {
            if (!*identity)
                throw Error(no_keypair_text);
            reseal_unsent_copies(*storage, **identity, message, new_text);
        }
        transaction.commit();
    }
    emit_to_ui(*app, page_events::message_edited,
               {.message_id = message_id, .new_content = new_text});
    return nullptr;
}

json delete_message_cmd(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::int64_t message_id = args.i64("msgId");
    args.i64("chatId");  // required, though the message is found by its id alone
    AppState& state = app->app_state();
    const std::string own_key = own_public_key(state);
    {
        auto storage = state.storage.lock();
        require_own_message(*storage, message_id, own_key);
        // A deleted message that is still waiting in the outbox must never be
        // delivered later.
        Transaction transaction(storage->database());
        storage->delete_unsent_outbox_for_message(message_id);
        storage->soft_delete_message(message_id);
        transaction.commit();
    }
    emit_to_ui(*app, page_events::message_deleted, {.message_id = message_id});
    return nullptr;
}

}  // namespace

void add_message_commands(CommandHandlers& handlers) {
    handlers.add_sync("edit_message_cmd", edit_message_cmd);
    handlers.add_sync("delete_message_cmd", delete_message_cmd);
}

}  // namespace lumora
