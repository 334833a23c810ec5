/*
 * Maps delivery statuses to their stored texts and back through one table indexed by the enum's
 * value, so both directions agree.
 */
#include "storage/delivery_status.hpp"

#include <array>
#include <cstddef>

namespace lumora {
namespace {

// In the enum's order.
constexpr std::array<std::string_view, 6> status_names{"queued",    "sending", "sent",
                                                       "delivered", "read",    "failed"};
// Holds only while failed is the last enumerator: its value 5 plus 1 equals the six names.
static_assert(status_names.size() == static_cast<std::size_t>(DeliveryStatus::failed) + 1);

}  // namespace

std::string_view to_string(DeliveryStatus status) {
    return status_names[static_cast<std::size_t>(status)];
}

std::optional<DeliveryStatus> delivery_status_from_string(std::string_view text) {
    for (std::size_t i = 0; i < status_names.size(); ++i)
        if (status_names[i] == text)
            return static_cast<DeliveryStatus>(i);
    return std::nullopt;
}

}  // namespace lumora
