#include "messaging/outbox_worker.hpp"

#include <chrono>
#include <cstdint>
#include <vector>

#include "app/app.hpp"
#include "common/log.hpp"
#include "messaging/outbox_delivery.hpp"
#include "server/server_client.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

constexpr std::chrono::seconds outbox_tick{2};

bool deliverable_kind(const std::string& kind) {
    return kind == "direct" || kind == "file";
}

std::vector<OutboxItem> due_rows(App& app) {
    // Due by the clock the worker waits on, so virtual time brings rows due as well.
    const std::int64_t now = app.sleeper().unix_now();
    try {
        return app.app_state().storage.lock()->due_outbox(now, outbox_pass_rows);
    } catch (const Error& error) {
        log::lib()->warn("Outbox read failed: {}", error.what());
        return {};
    }
}

void handle_row(const std::shared_ptr<App>& app, const OutboxItem& row) {
    AppState& state = app->app_state();
    auto client = deliverable_kind(row.kind) ? connected_server_client(state) : nullptr;
    try {
        auto storage = state.storage.lock();
        if (client) {
            // Claimed under the storage lock: a send command or a cancel may have
            // taken the row since it was read.
            start_outbox_delivery(app, *storage, std::move(client), row, "Outbox retry failed: ");
            return;
        }
        storage->reschedule_outbox(row.id, row.attempts + 1,
                                   app->sleeper().unix_now() + outbox_retry_delay(row.attempts),
                                   "offline");
    } catch (const Error& error) {
        log::lib()->warn("Outbox update failed: {}", error.what());
    }
}

}  // namespace

void run_outbox_pass(const std::shared_ptr<App>& app) {
    for (const OutboxItem& row : due_rows(*app))
        handle_row(app, row);
}

void outbox_worker(std::shared_ptr<App> app) {
    try {
        app->app_state().storage.lock()->requeue_sending_outbox();
    } catch (const Error& error) {
        log::lib()->warn("Outbox reset failed: {}", error.what());
    }
    for (;;) {
        app->sleeper().sleep_for(outbox_tick);
        run_outbox_pass(app);
    }
}

}  // namespace lumora
