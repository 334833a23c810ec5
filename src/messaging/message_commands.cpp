#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/app.hpp"
#include "app/command_handlers.hpp"
#include "app/ui_events.hpp"
#include "common/error.hpp"
#include "messaging/command_support.hpp"
#include "messaging/messaging_command_families.hpp"
#include "storage/database.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

using json = nlohmann::ordered_json;

// Edits and deletions change only the user's own messages. The message is
// found by its id alone, in whichever chat it lies.
void require_own_message(Storage& storage, std::int64_t message_id, std::string_view own_key) {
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
}

json edit_message_cmd(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::int64_t message_id = args.i64("msgId");
    args.i64("chatId");  // required, though the message is found by its id alone
    const std::string new_text = args.text("newText");
    AppState& state = app->app_state();
    const std::string own_key = own_public_key(state);
    {
        auto storage = state.storage.lock();
        require_own_message(*storage, message_id, own_key);
        // The new text is kept in the clear, as content and as plain text, so
        // search finds the message by what it says now.
        storage->edit_message(message_id, new_text);
    }
    emit_to_ui(*app, events::message_edited,
               {{"message_id", message_id}, {"new_content", new_text}});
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
    emit_to_ui(*app, events::message_deleted, {{"message_id", message_id}});
    return nullptr;
}

}  // namespace

void add_message_commands(CommandHandlers& handlers) {
    handlers.add_sync("edit_message_cmd", edit_message_cmd);
    handlers.add_sync("delete_message_cmd", delete_message_cmd);
}

}  // namespace lumora
