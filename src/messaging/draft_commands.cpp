// get_draft and save_draft: the composer's unsent text of each chat, kept in
// the encrypted database. The web view's local storage is a plain SQLite file
// beside it, so a draft kept there would be the one text on disk in the clear.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/app.hpp"
#include "app/command_args.hpp"
#include "app/command_handlers.hpp"
#include "common/error.hpp"
#include "messaging/messaging_command_families.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

using json = nlohmann::ordered_json;

// About a hundred pages: more is no text typed or pasted into a message.
constexpr std::size_t longest_draft = 256 * 1024;

json get_draft(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::int64_t chat_id = args.i64("chatId");
    return app->app_state().storage.lock()->draft(chat_id);
}

// The page decides what is blank and sends an empty text for it, which removes
// the draft.
json save_draft(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::int64_t chat_id = args.i64("chatId");
    const std::string text = args.text("text");
    if (text.size() > longest_draft)
        throw Error("The draft is too long");
    if (!app->app_state().storage.lock()->set_draft(chat_id, text))
        throw Error("No such chat");
    return nullptr;
}

}  // namespace

void add_draft_commands(CommandHandlers& handlers) {
    handlers.add_sync("get_draft", get_draft);
    handlers.add_sync("save_draft", save_draft);
}

}  // namespace lumora
