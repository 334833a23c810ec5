#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/app.hpp"
#include "app/command_args.hpp"
#include "app/command_handlers.hpp"
#include "messaging/command_support.hpp"
#include "messaging/messaging_command_families.hpp"
#include "messaging/outbox_delivery.hpp"
#include "storage/database.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

using nlohmann::json;

json get_outbox(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::string status = args.text("status");
    const std::int64_t limit = args.i64("limit");
    return records_answer(app->app_state().storage.lock()->list_outbox(status, limit));
}

// A row whose post is under way is not failed here: the service may still
// accept it, and the page would then show "failed" for a message the peer got.
// Its delivery settles it instead ("sent" when accepted, otherwise "failed")
// and announces that.
json cancel_outbox(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::int64_t message_id = args.i64("msgId");
    std::optional<std::int64_t> failed_in_chat;
    {
        auto storage = app->app_state().storage.lock();
        Transaction transaction(storage->database());
        // A message already accepted by the service stays as it is.
        if (storage->cancel_outbox_for_message(message_id)) {
            if (auto message = storage->get_message(message_id)) {
                storage->set_message_status(message_id, DeliveryStatus::failed);
                failed_in_chat = message->chat_id;
            }
        }
        transaction.commit();
    }
    if (failed_in_chat)
        announce_message_status(*app, message_id, *failed_in_chat, DeliveryStatus::failed);
    return nullptr;
}

}  // namespace

void add_outbox_commands(CommandHandlers& handlers) {
    handlers.add_sync("get_outbox", get_outbox);
    handlers.add_sync("cancel_outbox", cancel_outbox);
}

}  // namespace lumora
