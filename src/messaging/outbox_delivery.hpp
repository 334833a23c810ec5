#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "storage/records.hpp"

namespace lumora {

class App;
class ServerClient;

// Seconds until the next try of a row that has failed `attempts` times before.
std::int64_t outbox_retry_delay(std::int64_t attempts);

// Starts the delivery of one outbox row already claimed ("sending") on the
// runtime; nothing waits for it. Once the service accepted the post the row is
// sent and its message "sent"; a passing failure queues the row again on the
// retry schedule (or drops it when its message went meanwhile); a refusal gives
// the row up and its message becomes "failed". Every status change of the
// message is announced with "outbox-updated". `log_text` is the warning written
// on failure, with "{}" for the error text.
void start_outbox_delivery(const std::shared_ptr<App>& app, std::shared_ptr<ServerClient> client,
                           OutboxItem row, std::string log_text);

// "outbox-updated" {msg_id, status, chat_id} for a message whose status changed.
void announce_message_status(App& app, std::int64_t message_id, std::int64_t chat_id,
                             const std::string& status);

}  // namespace lumora
