#include "messaging/outbox_delivery.hpp"

#include <algorithm>
#include <array>
#include <boost/asio/execution/context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>
#include <optional>
#include <vector>

#include "app/app.hpp"
#include "app/ui_event_payloads.hpp"
#include "common/log.hpp"
#include "messaging/encrypted_message.hpp"
#include "messaging/message_cipher.hpp"
#include "messaging/outbox_lanes.hpp"
#include "server/direct_delivery.hpp"
#include "server/server_client.hpp"
#include "server/service_ids.hpp"
#include "storage/database.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

constexpr std::array<std::int64_t, 6> retry_schedule{2, 5, 15, 45, 120, 300};
constexpr std::int64_t retry_ceiling = 600;
// The most rows a lane's runner takes at once; the rest wait in the lane, where a
// failure can still hold them back.
constexpr std::size_t lane_take = 16;

// What the delivery's outcome made of the message: its chat and new status.
struct StatusChange {
    std::int64_t message_id = 0;
    std::int64_t chat_id = 0;
    DeliveryStatus status;
};

std::optional<StatusChange> record_success(Storage& storage, const OutboxItem& row,
                                           const DirectPost& post) {
    storage.mark_outbox_sent(row.id);
    const auto message = storage.get_message(row.msg_id);
    if (message)
        remember_posted_ids(storage, *message, row.target, post);
    // A message with copies for several members is sent once the last one is.
    const bool all_accepted =
        message && !message->is_deleted &&
        delivery_status_from_string(message->status) == DeliveryStatus::queued &&
        !storage.has_unsent_outbox(row.msg_id);
    if (all_accepted)
        storage.set_message_status(row.msg_id, DeliveryStatus::sent);
    if (!all_accepted)
        return std::nullopt;
    return StatusChange{row.msg_id, message->chat_id, DeliveryStatus::sent};
}

std::optional<StatusChange> record_refusal(Storage& storage, const OutboxItem& row) {
    const auto message = storage.get_message(row.msg_id);
    storage.give_up_outbox(row.id);
    if (!message || delivery_status_from_string(message->status) == DeliveryStatus::failed)
        return std::nullopt;
    return StatusChange{row.msg_id, message->chat_id, DeliveryStatus::failed};
}

// Queues the row again: tried once more (`attempts`) at `retry_at`.
std::optional<StatusChange> record_retry(Storage& storage, const OutboxItem& row,
                                         std::int64_t attempts, std::int64_t retry_at,
                                         const std::optional<std::string>& error) {
    // The user cancelled while the post was under way (or waited): no other try follows.
    if (storage.is_outbox_cancelling(row.id))
        return record_refusal(storage, row);
    const auto message = storage.get_message(row.msg_id);
    if (!message || message->is_deleted) {
        // Nothing left to deliver; a later try must not send it after all.
        storage.delete_unsent_outbox_for_message(row.msg_id);
        return std::nullopt;
    }
    // A row deleted meanwhile is gone, and this changes nothing.
    storage.reschedule_outbox(row.id, attempts, retry_at, error);
    return std::nullopt;
}

std::optional<StatusChange> record(Storage& storage, Sleeper& sleeper, const PostOutcome& outcome) {
    const OutboxItem& row = outcome.row;
    if (outcome.held_back)
        return record_retry(storage, row, row.attempts, outcome.retry_at, row.last_error);
    if (!outcome.failure)
        return record_success(storage, row, outcome.post);
    if (outcome.failure->retryable())
        return record_retry(storage, row, row.attempts + 1,
                            sleeper.unix_now() + outbox_retry_delay(row.attempts),
                            std::string(outcome.failure->what()));
    return record_refusal(storage, row);
}

// A coroutine spawned from a runtime thread starts there at once, inside its
// spawner, which may hold storage (an automatic reply, a file sent on the
// runtime): the runners, which lock storage before they first wait, start on a
// later turn instead.
boost::asio::awaitable<void> later_turn() {
    co_await boost::asio::post(co_await boost::asio::this_coro::executor,
                               boost::asio::use_awaitable);
}

OutboxLanes& lanes_of(App& app) {
    return boost::asio::use_service<OutboxLanes>(
        boost::asio::query(app.runtime().executor(), boost::asio::execution::context));
}

// Writes down every outcome that has come, as many in one commit as are waiting,
// until none is left. Each outcome has a savepoint of its own: one that cannot be
// written leaves its row "sending" (queued again at the next start), the others stand.
boost::asio::awaitable<void> write_outcomes(std::shared_ptr<App> app) {
    co_await later_turn();
    OutboxLanes& lanes = lanes_of(*app);
    for (std::vector<PostOutcome> outcomes = lanes.take_outcomes(); !outcomes.empty();
         outcomes = lanes.take_outcomes()) {
        std::vector<StatusChange> changes;
        // A row put off is due again at a time the worker has not read yet.
        const bool put_off =
            std::any_of(outcomes.begin(), outcomes.end(), [](const PostOutcome& o) {
                return o.held_back || (o.failure && o.failure->retryable());
            });
        try {
            auto storage = app->app_state().storage.lock();
            Transaction batch(storage->database());
            for (const PostOutcome& outcome : outcomes) {
                try {
                    Transaction one(storage->database());
                    const auto change = record(*storage, app->sleeper(), outcome);
                    one.commit();
                    if (change)
                        changes.push_back(*change);
                } catch (const Error& error) {
                    log::lib()->warn("Outbox row {} not updated: {}", outcome.row.id, error.what());
                }
            }
            batch.commit();
        } catch (const Error& error) {
            log::lib()->warn("Outbox rows not updated: {}", error.what());
            changes.clear();
        }
        lanes.written(outcomes.size());
        if (put_off)
            app->app_state().outbox_wake.notify();
        for (const StatusChange& change : changes)
            announce_message_status(*app, change.message_id, change.chat_id, change.status);
    }
    co_return;
}

void hand_outcome(const std::shared_ptr<App>& app, PostOutcome outcome) {
    if (lanes_of(*app).push_outcome(std::move(outcome)))
        app->runtime().spawn("write_outbox_outcomes", write_outcomes(app));
}

// The name every post of the row carries: the seal of its envelope, the same on
// each retry and never the same for two messages. A row whose payload is no
// envelope signed by its sender goes without one.
std::string retry_id_of(const OutboxItem& row) {
    try {
        return seal_id(verify_envelope_sender(envelope_from_json_text(row.payload)));
    } catch (const std::exception&) {
        return {};
    }
}

// Whatever fails inside a post ends as a retry or a refusal of its row: a row
// left "sending" would never be tried again while the process runs.
boost::asio::awaitable<PostOutcome> post_row(LaneJob& job) {
    PostOutcome outcome{.row = job.row, .failure = std::nullopt, .post = {}};
    try {
        outcome.post = co_await send_direct_message(*job.client, job.row.target, job.row.payload,
                                                    job.row.content_type, retry_id_of(job.row));
    } catch (const DeliveryError& error) {
        outcome.failure = error;
    } catch (const std::exception& error) {
        outcome.failure = DeliveryError(error.what(), true);
    }
    if (outcome.failure)
        log::lib()->warn("{}{}", job.log_prefix, outcome.failure->what());
    co_return outcome;
}

// The jobs as their rows stand now, just before they are posted, in one hold of
// storage: a row waiting in its lane may have been edited (its payload), cancelled
// or deleted since it was claimed. A row no longer "sending" is not posted: it is
// handed on as held back, which settles a cancelled one as given up and changes
// nothing for one that is gone.
std::vector<LaneJob> rows_still_to_post(const std::shared_ptr<App>& app,
                                        std::vector<LaneJob> jobs) {
    std::vector<LaneJob> current;
    std::vector<PostOutcome> withdrawn;
    std::size_t read = 0;
    try {
        auto storage = app->app_state().storage.lock();
        for (; read < jobs.size(); ++read) {
            LaneJob& job = jobs[read];
            std::optional<OutboxItem> stored;
            for (OutboxItem& row : storage->unsent_outbox_for_message(job.row.msg_id))
                if (row.id == job.row.id)
                    stored = std::move(row);
            if (stored && stored->status == "sending") {
                job.row.payload = std::move(stored->payload);
                current.push_back(std::move(job));
            } else {
                withdrawn.push_back(held_back_outcome(std::move(job.row), 0));
            }
        }
    } catch (const Error& error) {
        // The rest cannot be read again: they go as they were claimed.
        log::lib()->warn("Outbox rows not read again: {}", error.what());
        for (; read < jobs.size(); ++read)
            current.push_back(std::move(jobs[read]));
    }
    for (PostOutcome& outcome : withdrawn)
        hand_outcome(app, std::move(outcome));
    return current;
}

// Posts the recipient's lane row after row until it is empty. After a passing
// failure the lane is held until the failed row's next try, and every row still in
// it is queued for that time without being posted, so the worker hands them in
// again behind the failed one, in their order.
boost::asio::awaitable<void> run_lane(std::shared_ptr<App> app, std::string target) {
    co_await later_turn();
    OutboxLanes& lanes = lanes_of(*app);
    std::optional<std::int64_t> held_until;
    for (std::vector<LaneJob> jobs = lanes.take(target, lane_take); !jobs.empty();
         jobs = lanes.take(target, lane_take)) {
        for (LaneJob& job : rows_still_to_post(app, std::move(jobs))) {
            if (held_until) {
                hand_outcome(app, held_back_outcome(job.row, *held_until));
                continue;
            }
            PostOutcome outcome = co_await post_row(job);
            if (outcome.failure && outcome.failure->retryable()) {
                held_until = app->sleeper().unix_now() + outbox_retry_delay(job.row.attempts);
                lanes.hold(target, *held_until);
            }
            hand_outcome(app, std::move(outcome));
        }
    }
}

}  // namespace

std::int64_t outbox_retry_delay(std::int64_t attempts) {
    if (attempts < 0)
        return retry_schedule.front();
    if (attempts >= static_cast<std::int64_t>(retry_schedule.size()))
        return retry_ceiling;
    return retry_schedule[static_cast<std::size_t>(attempts)];
}

std::shared_ptr<ServerClient> connected_server_client(AppState& state) {
    auto client = state.server_client.copy();
    if (client && client->ws_connected())
        return client;
    return nullptr;
}

void spawn_outbox_delivery(const std::shared_ptr<App>& app, std::shared_ptr<ServerClient> client,
                           OutboxItem row, std::string log_prefix) {
    LaneJob job{std::move(client), std::move(row), std::move(log_prefix)};
    const std::string target = job.row.target;
    const auto admitted = lanes_of(*app).push(job, app->sleeper().unix_now());
    switch (admitted.admission) {
        case OutboxLanes::Admission::start_runner:
            app->runtime().spawn("deliver_outbox_task", run_lane(app, target));
            break;
        case OutboxLanes::Admission::queued:
            break;
        case OutboxLanes::Admission::held:
            hand_outcome(app, held_back_outcome(std::move(job.row), admitted.held_until));
            break;
    }
}

bool wait_for_deliveries(App& app, std::stop_token stop, std::chrono::milliseconds limit) {
    return lanes_of(app).wait_until_written(std::move(stop), limit);
}

void announce_message_status(App& app, std::int64_t message_id, std::int64_t chat_id,
                             DeliveryStatus status) {
    emit_to_ui(
        app, page_events::outbox_updated,
        {.msg_id = message_id, .status = std::string(to_string(status)), .chat_id = chat_id});
}

}  // namespace lumora
