#include "messaging/unstored_message.hpp"

#include <sqlite3.h>

#include "app/app.hpp"
#include "common/log.hpp"
#include "storage/database_error.hpp"

namespace lumora {
namespace {

constexpr const char* alert_title = "Сообщения не сохраняются";

bool is_disk_full(const Error& failure) {
    const auto* database = dynamic_cast<const DatabaseError*>(&failure);
    return database != nullptr && database->primary_code() == SQLITE_FULL;
}

}  // namespace

void refuse_unstored_message(const Error& storage_failure) {
    log::lib()->warn("Incoming message not stored, it stays with the service: {}",
                     storage_failure.what());
    throw UnstoredMessage(storage_failure.what(), is_disk_full(storage_failure));
}

void tell_of_unstored_message(App& app, const UnstoredMessage& refusal) {
    if (app.app_state().unstored_message_told.exchange(true))
        return;
    const std::string cause =
        refusal.disk_full()
            ? "На диске не осталось места, и новые сообщения некуда записать. Освободите место на "
              "диске."
            : std::string("Новые сообщения не удаётся записать: ") + refusal.what() + ".";
    app.shell().show_alert(alert_title, cause +
                                            " Сообщения не потеряны: сервер хранит их и "
                                            "передаст снова, как только их можно будет "
                                            "записать.");
}

void note_message_stored(AppState& state) {
    state.unstored_message_told.store(false);
}

}  // namespace lumora
