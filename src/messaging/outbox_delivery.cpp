#include "messaging/outbox_delivery.hpp"

#include <array>
#include <exception>
#include <optional>

#include "app/app.hpp"
#include "app/ui_event_payloads.hpp"
#include "common/log.hpp"
#include "messaging/encrypted_message.hpp"
#include "messaging/message_cipher.hpp"
#include "server/direct_delivery.hpp"
#include "server/server_client.hpp"
#include "server/service_ids.hpp"
#include "storage/database.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

constexpr std::array<std::int64_t, 6> retry_schedule{2, 5, 15, 45, 120, 300};
constexpr std::int64_t retry_ceiling = 600;

// What the delivery's outcome made of the message: its chat and new status.
struct StatusChange {
    std::int64_t chat_id = 0;
    DeliveryStatus status;
};

std::optional<StatusChange> record_success(Storage& storage, const OutboxItem& row,
                                           const DirectPost& post) {
    Transaction transaction(storage.database());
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
    transaction.commit();
    if (!all_accepted)
        return std::nullopt;
    return StatusChange{message->chat_id, DeliveryStatus::sent};
}

std::optional<StatusChange> record_refusal(Storage& storage, const OutboxItem& row) {
    const auto message = storage.get_message(row.msg_id);
    storage.give_up_outbox(row.id);
    if (!message || delivery_status_from_string(message->status) == DeliveryStatus::failed)
        return std::nullopt;
    return StatusChange{message->chat_id, DeliveryStatus::failed};
}

std::optional<StatusChange> record_passing_failure(Storage& storage, Sleeper& sleeper,
                                                   const OutboxItem& row,
                                                   const std::string& error) {
    // The user cancelled while the post was under way: no other try follows.
    if (storage.is_outbox_cancelling(row.id))
        return record_refusal(storage, row);
    const auto message = storage.get_message(row.msg_id);
    if (!message || message->is_deleted) {
        // Nothing left to deliver; a later try must not send it after all.
        storage.delete_unsent_outbox_for_message(row.msg_id);
        return std::nullopt;
    }
    // A row deleted meanwhile is gone, and this changes nothing.
    storage.reschedule_outbox(row.id, row.attempts + 1,
                              sleeper.unix_now() + outbox_retry_delay(row.attempts), error);
    return std::nullopt;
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

// Whatever fails inside a delivery ends as a retry or a refusal of its row:
// a row left "sending" would never be tried again while the process runs.
boost::asio::awaitable<void> deliver(std::shared_ptr<App> app, std::shared_ptr<ServerClient> client,
                                     OutboxItem row, std::string log_prefix) {
    std::optional<DeliveryError> failure;
    DirectPost post;
    try {
        post = co_await send_direct_message(*client, row.target, row.payload, row.content_type,
                                            retry_id_of(row));
    } catch (const DeliveryError& error) {
        failure = error;
    } catch (const std::exception& error) {
        failure = DeliveryError(error.what(), true);
    }
    if (failure)
        log::lib()->warn("{}{}", log_prefix, failure->what());
    std::optional<StatusChange> change;
    try {
        auto storage = app->app_state().storage.lock();
        if (!failure)
            change = record_success(*storage, row, post);
        else if (failure->retryable())
            change = record_passing_failure(*storage, app->sleeper(), row, failure->what());
        else
            change = record_refusal(*storage, row);
    } catch (const Error& error) {
        log::lib()->warn("Outbox row {} not updated: {}", row.id, error.what());
    }
    // The row put off is due again at a time the worker has not read yet.
    if (failure && failure->retryable())
        app->app_state().outbox_wake.notify();
    if (change)
        announce_message_status(*app, row.msg_id, change->chat_id, change->status);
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

void start_outbox_delivery(const std::shared_ptr<App>& app, Storage& storage,
                           std::shared_ptr<ServerClient> client, OutboxItem row,
                           std::string log_prefix) {
    try {
        if (!storage.mark_outbox_sending(row.id))
            return;
    } catch (const Error& error) {
        // The row stays queued for the worker.
        log::lib()->warn("Could not claim outbox row {}: {}", row.id, error.what());
        return;
    }
    spawn_outbox_delivery(app, std::move(client), std::move(row), std::move(log_prefix));
}

void spawn_outbox_delivery(const std::shared_ptr<App>& app, std::shared_ptr<ServerClient> client,
                           OutboxItem row, std::string log_prefix) {
    app->runtime().spawn("deliver_outbox_task",
                         deliver(app, std::move(client), std::move(row), std::move(log_prefix)));
}

void announce_message_status(App& app, std::int64_t message_id, std::int64_t chat_id,
                             DeliveryStatus status) {
    emit_to_ui(
        app, page_events::outbox_updated,
        {.msg_id = message_id, .status = std::string(to_string(status)), .chat_id = chat_id});
}

}  // namespace lumora
