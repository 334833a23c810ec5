#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>

#include "storage/delivery_status.hpp"
#include "storage/records.hpp"

namespace lumora {

class App;
class AppState;
class ServerClient;

// Seconds until the next try of a row that has failed `attempts` times before.
std::int64_t outbox_retry_delay(std::int64_t attempts);

// The client to deliver through right now: the one in the slot, while its
// WebSocket is up.
std::shared_ptr<ServerClient> connected_server_client(AppState& state);

// Every post of a row carries the row's envelope seal as its client id, so a retry
// after a lost answer is recognisable as the same post (a receiver drops the copy
// by its seal in any case). A row is posted again only once its last post ended:
// it stays "sending" until then, and neither the worker nor a send takes it.
//
// Hands a row the caller has claimed ("sending") in its own transaction to the
// lane of its recipient, on the runtime; nothing waits for it. A lane posts its
// rows one after another in the order they were handed in, so the recipient gets
// them in that order (see outbox_lanes.hpp). Once the service accepted the post the
// row is sent, and its message "sent" when no other row of it still waits; a
// passing failure queues the row again on the retry schedule (or drops it when its
// message went meanwhile), and the rows behind it in the lane are queued for the
// same time without being posted; a refusal gives the row up and its message
// becomes "failed". The outcomes are written down in as few commits as they come
// in. Every status change of the message is announced with "outbox-updated". A
// failure is logged as `log_prefix` followed by the error text.
void spawn_outbox_delivery(const std::shared_ptr<App>& app, std::shared_ptr<ServerClient> client,
                           OutboxItem row, std::string log_prefix);

// Waits until every row handed to a lane so far has been posted and its outcome
// written down; false when `limit` passed or the stop was requested first.
bool wait_for_deliveries(App& app, std::stop_token stop, std::chrono::milliseconds limit);

// "outbox-updated" {msg_id, status, chat_id} for a message whose status changed.
void announce_message_status(App& app, std::int64_t message_id, std::int64_t chat_id,
                             DeliveryStatus status);

}  // namespace lumora
