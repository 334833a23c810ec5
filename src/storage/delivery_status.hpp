#pragma once

#include <optional>
#include <string_view>

namespace lumora {

// Where a message or an outbox row stands on its way to the peer. Rows and the
// page's events carry it as text, by exactly these names.
enum class DeliveryStatus { queued, sending, sent, delivered, read, failed };

std::string_view to_string(DeliveryStatus status);
// Nothing for a text outside the enum. A record keeps such a stored text as it is,
// and it matches no status.
std::optional<DeliveryStatus> delivery_status_from_string(std::string_view text);

}  // namespace lumora
