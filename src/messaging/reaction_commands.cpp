/*
 * Answers the page's reaction commands from local storage. Reading returns a chat's stored
 * reactions; adding and removing share one function, which reads its arguments, takes the user's
 * own key, changes the stored row and then tells the page. Nothing here goes to the server client.
 */
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/app.hpp"
#include "app/command_handlers.hpp"
#include "app/ui_event_payloads.hpp"
#include "messaging/command_support.hpp"
#include "messaging/messaging_command_families.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

using json = nlohmann::ordered_json;

enum class ReactionChange { add, remove };

json get_reactions(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::int64_t chat_id = args.i64("chatId");
    auto storage = app->app_state().storage.lock();
    // The storage lock lasts until the answer is built from the rows.
    return records_answer(storage->list_reactions(chat_id));
}

// The user's own reaction, on the local copy only. The message need not exist.
json change_own_reaction(const std::shared_ptr<App>& app, const CommandArgs& args,
                         ReactionChange change) {
    const std::int64_t message_id = args.i64("msgId");
    args.i64("chatId");  // required, though the message is found by its id alone
    const std::string emoji = args.text("emoji");
    AppState& state = app->app_state();
    // Read before storage is locked, so a failure here leaves the reactions untouched.
    const std::string own_key = own_public_key(state);
    {
        // The block ends the lock before the page is told, so the event is not emitted with
        // storage held.
        auto storage = state.storage.lock();
        if (change == ReactionChange::add)
            storage->add_reaction(message_id, own_key, emoji);
        else
            storage->remove_reaction(message_id, own_key, emoji);
    }
    // Reached whenever the storage call returns, whether or not it changed a row; if it throws, no
    // event goes out.
    emit_to_ui(*app, page_events::reaction_update,
               {.action = change == ReactionChange::add ? "add" : "remove",
                .emoji = emoji,
                .message_id = message_id,
                .sender_pk = own_key});
    // The command answers null; the change itself travels in the event.
    return nullptr;
}

}  // namespace

void add_reaction_commands(CommandHandlers& handlers) {
    handlers.add_sync("get_reactions", get_reactions);
    handlers.add_sync("add_reaction_cmd",
                      [](const std::shared_ptr<App>& app, const CommandArgs& args) {
                          return change_own_reaction(app, args, ReactionChange::add);
                      });
    handlers.add_sync("remove_reaction_cmd",
                      [](const std::shared_ptr<App>& app, const CommandArgs& args) {
                          return change_own_reaction(app, args, ReactionChange::remove);
                      });
}

}  // namespace lumora
