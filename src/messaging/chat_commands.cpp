#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/app.hpp"
#include "app/command_handlers.hpp"
#include "app/tray.hpp"
#include "common/error.hpp"
#include "common/utf8_text.hpp"
#include "messaging/command_support.hpp"
#include "messaging/encrypted_message.hpp"
#include "messaging/message_cipher.hpp"
#include "messaging/messaging_command_families.hpp"
#include "storage/database.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

using json = nlohmann::ordered_json;

constexpr std::int64_t default_search_limit = 60;

json get_chats(const std::shared_ptr<App>& app, const CommandArgs&) {
    auto storage = app->app_state().storage.lock();
    return records_answer(storage->list_chats());
}

json get_messages(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::int64_t chat_id = args.i64("chatId");
    const std::int64_t limit = args.i64("limit");
    // `beforeId`, the id of the oldest message the page holds, also keeps that
    // second's older messages in the next page.
    std::optional<MessagesBefore> before;
    if (const auto timestamp = args.optional("before", json_decode::i64))
        before = MessagesBefore{.timestamp = *timestamp,
                                .id = args.optional("beforeId", json_decode::i64)};
    auto storage = app->app_state().storage.lock();
    return records_answer(storage->list_messages(chat_id, limit, before));
}

json mark_read(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::int64_t chat_id = args.i64("chatId");
    AppState& state = app->app_state();
    // Only what the user received becomes read; the user's own messages keep
    // their delivery status.
    const std::string own_key = own_public_key(state);
    std::uint32_t total_unread = 0;
    {
        auto storage = state.storage.lock();
        storage->mark_chat_read(chat_id, own_key);
        try {
            total_unread = storage->total_unread();
        } catch (const Error&) {
            // The chat is marked; the badge then shows nothing unread.
        }
    }
    update_tray_badge(*app, total_unread);
    return nullptr;
}

json delete_chat(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::int64_t chat_id = args.i64("chatId");
    auto storage = app->app_state().storage.lock();
    // Messages not yet handed to the server go with the chat, so none of them
    // is delivered after the user deleted it.
    Transaction transaction(storage->database());
    storage->delete_unsent_outbox_for_chat(chat_id);
    storage->delete_chat(chat_id);
    transaction.commit();
    return nullptr;
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view white_space = " \t\n\v\f\r";
    const auto first = text.find_first_not_of(white_space);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(white_space) - first + 1);
}

json search_messages(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::string query = args.text("query");
    const std::int64_t limit =
        args.optional("limit", json_decode::i64).value_or(default_search_limit);
    // One Latin letter would match nearly everything; one Cyrillic letter
    // (two bytes) is worth searching for.
    if (trimmed(query).size() < 2)
        return json::array();
    auto storage = app->app_state().storage.lock();
    return records_answer(storage->search_messages(query, limit));
}

json decrypt_message_text(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::string envelope_text = args.text("encryptedJson");
    auto identity = app->app_state().identity.lock();
    if (!identity->has_value())
        throw Error(no_keypair_text);
    const EncryptedMessage envelope = envelope_from_json_text(envelope_text);
    return utf8_text(decrypt_message((*identity)->signing_key(), envelope));
}

}  // namespace

void add_chat_commands(CommandHandlers& handlers) {
    handlers.add_sync("get_chats", get_chats);
    handlers.add_sync("get_messages", get_messages);
    handlers.add_sync("mark_read", mark_read);
    handlers.add_sync("delete_chat", delete_chat);
    handlers.add_sync("search_messages", search_messages);
    handlers.add_sync("decrypt_message_text", decrypt_message_text);
}

}  // namespace lumora
