#include "storage/delivery_status.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lumora {
namespace {

TEST(DeliveryStatus, EachStatusRoundTripsThroughItsStoredText) {
    struct Case {
        DeliveryStatus status;
        const char* text;
    };
    const Case cases[] = {
        {DeliveryStatus::queued, "queued"}, {DeliveryStatus::sending, "sending"},
        {DeliveryStatus::sent, "sent"},     {DeliveryStatus::delivered, "delivered"},
        {DeliveryStatus::read, "read"},     {DeliveryStatus::failed, "failed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_string(c.status), c.text);
        EXPECT_EQ(delivery_status_from_string(c.text), c.status) << c.text;
    }
}

TEST(DeliveryStatus, TextsOutsideTheEnumAreNoStatus) {
    // Only the exact stored names count: no case folding, trimming or prefixes.
    const std::string unknown[] = {"",           "Sent",    "READ",
                                   " queued",    "sent ",   "deliver",
                                   "delivered2", "pending", std::string("read\0", 5)};
    for (const auto& text : unknown)
        EXPECT_EQ(delivery_status_from_string(text), std::nullopt) << text;
}

}  // namespace
}  // namespace lumora
