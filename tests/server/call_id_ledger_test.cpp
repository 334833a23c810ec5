#include "server/call_id_ledger.hpp"

#include <gtest/gtest.h>

namespace lumora {
namespace {

constexpr std::int64_t now = 1'800'000'000;

TEST(CallIdLedger, AnIncomingOfferCountsOnceAndNamesTheAnswer) {
    CallIdLedger ledger;
    EXPECT_EQ(ledger.offer_to_answer("fox"), "");
    EXPECT_TRUE(ledger.first_offer("fox", "c1", now));
    EXPECT_EQ(ledger.offer_to_answer("fox"), "c1");
    // Replayed as it was, or as if another contact had sent it.
    EXPECT_FALSE(ledger.first_offer("fox", "c1", now + 1));
    EXPECT_FALSE(ledger.first_offer("wolf", "c1", now + 1));
    EXPECT_EQ(ledger.offer_to_answer("wolf"), "");
    EXPECT_TRUE(ledger.first_offer("fox", "c2", now + 2));
    EXPECT_EQ(ledger.offer_to_answer("fox"), "c2");
}

TEST(CallIdLedger, AnAnswerCountsOnlyOnceForAnOwnOfferToThatPeer) {
    CallIdLedger ledger;
    EXPECT_FALSE(ledger.take_answer("fox", "c1", now));
    ledger.own_offer("fox", "c1", now);
    EXPECT_FALSE(ledger.take_answer("wolf", "c1", now));
    EXPECT_FALSE(ledger.take_answer("fox", "c2", now));
    EXPECT_TRUE(ledger.take_answer("fox", "c1", now + 5));
    EXPECT_FALSE(ledger.take_answer("fox", "c1", now + 6));
}

TEST(CallIdLedger, ItHoldsABoundedNumberOfIdsForABoundedTime) {
    CallIdLedger ledger;
    ledger.own_offer("fox", "old", now);
    EXPECT_FALSE(ledger.take_answer("fox", "old", now + CallIdLedger::kept_seconds + 1));
    EXPECT_TRUE(ledger.first_offer("fox", "first", now));
    for (std::size_t i = 0; i < CallIdLedger::max_entries; ++i)
        ASSERT_TRUE(ledger.first_offer("fox", "id" + std::to_string(i), now));
    // The oldest is forgotten to make room: memory stays bounded however many
    // signed offers come within the window.
    EXPECT_TRUE(ledger.first_offer("fox", "first", now));
}

}  // namespace
}  // namespace lumora
