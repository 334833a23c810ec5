#include "messaging/outbox_worker.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/app.hpp"
#include "common/log.hpp"
#include "messaging/outbox_delivery.hpp"
#include "server/server_client.hpp"
#include "storage/database.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

// The least time between two passes that no notify asked for: the pace of a
// backlog larger than one pass, and of rows a pass could not write.
constexpr std::chrono::seconds outbox_tick{2};
// The longest wait, with nothing queued or the next row due later: a bound on
// how late a change of the wall clock can make a retry.
constexpr std::chrono::seconds outbox_longest_wait{600};
static_assert(outbox_tick <= outbox_longest_wait);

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

// A row the pass claimed, with the client its delivery goes through.
struct ClaimedRow {
    OutboxItem row;
    std::shared_ptr<ServerClient> client;
};

// Claims or reschedules one due row inside the pass's transaction; a row that
// cannot be written stays as it is for the next pass.
void settle_row(App& app, Storage& storage, const OutboxItem& row,
                std::shared_ptr<ServerClient> client, std::vector<ClaimedRow>& claimed) {
    try {
        if (client) {
            // A send command or a cancel may have taken the row since it was read.
            if (storage.mark_outbox_sending(row.id))
                claimed.push_back({row, std::move(client)});
            return;
        }
        storage.reschedule_outbox(row.id, row.attempts + 1,
                                  app.sleeper().unix_now() + outbox_retry_delay(row.attempts),
                                  "offline");
    } catch (const Error& error) {
        log::lib()->warn("Outbox update failed: {}", error.what());
    }
}

// How long the worker sleeps after a pass unless a notify wakes it: until the
// earliest queued row is due, at least the tick and at most the longest wait.
std::chrono::seconds outbox_wait(App& app) {
    std::optional<std::int64_t> next_due;
    try {
        next_due = app.app_state().storage.lock()->next_outbox_due();
    } catch (const Error& error) {
        log::lib()->warn("Outbox read failed: {}", error.what());
        return outbox_tick;
    }
    if (!next_due)
        return outbox_longest_wait;
    const std::chrono::seconds until_due{*next_due - app.sleeper().unix_now()};
    return std::clamp(until_due, outbox_tick, outbox_longest_wait);
}

}  // namespace

void bring_outbox_forward_on_connect(App& app, std::uint64_t& connections_seen) {
    const auto client = connected_server_client(app.app_state());
    if (!client || client->connections_opened() == connections_seen)
        return;
    connections_seen = client->connections_opened();
    try {
        const std::int64_t rows =
            app.app_state().storage.lock()->bring_outbox_forward(app.sleeper().unix_now());
        if (rows > 0)
            log::lib()->info("Outbox: {} rows due again on connecting", rows);
    } catch (const Error& error) {
        log::lib()->warn("Outbox update failed: {}", error.what());
    }
}

std::size_t run_outbox_pass(const std::shared_ptr<App>& app) {
    const std::vector<OutboxItem> rows = due_rows(*app);
    if (rows.empty())
        return 0;
    AppState& state = app->app_state();
    const auto client = connected_server_client(state);
    std::vector<ClaimedRow> claimed;
    try {
        // The whole pass is one commit; its deliveries start once it is in.
        auto storage = state.storage.lock();
        Transaction transaction(storage->database());
        for (const OutboxItem& row : rows)
            settle_row(*app, *storage, row, deliverable_kind(row.kind) ? client : nullptr, claimed);
        transaction.commit();
    } catch (const Error& error) {
        log::lib()->warn("Outbox update failed: {}", error.what());
        return 0;
    }
    for (ClaimedRow& entry : claimed)
        spawn_outbox_delivery(app, std::move(entry.client), std::move(entry.row),
                              "Outbox retry failed: ");
    return claimed.size();
}

void run_outbox_passes(const std::shared_ptr<App>& app, std::stop_token stop,
                       std::chrono::milliseconds delivery_wait) {
    while (run_outbox_pass(app) == static_cast<std::size_t>(outbox_pass_rows) &&
           wait_for_deliveries(*app, stop, delivery_wait)) {
    }
}

void outbox_worker(App& app, std::stop_token stop) {
    try {
        app.app_state().storage.lock()->requeue_sending_outbox();
    } catch (const Error& error) {
        log::lib()->warn("Outbox reset failed: {}", error.what());
    }
    // The stop is checked before the App is touched again: a pass may have held
    // the last handle, and the App then went with it.
    std::uint64_t connections_seen = 0;
    std::chrono::seconds wait = outbox_tick;
    while (!stop.stop_requested() &&
           app.app_state().outbox_wake.wait_for(app.sleeper(), wait, stop)) {
        const std::shared_ptr<App> held = app.weak_from_this().lock();
        if (!held)
            continue;
        bring_outbox_forward_on_connect(*held, connections_seen);
        run_outbox_passes(held, stop, outbox_tick);
        wait = outbox_wait(*held);
    }
}

}  // namespace lumora
