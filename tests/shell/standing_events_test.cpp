/*
 * Checks the store of events that describe a lasting state. Events go in through note, and current
 * lists those that still hold, oldest first. A later connection event can displace earlier ones, a
 * contact's new presence displaces its old one, and events that are mere news are not kept.
 */
#include "shell/standing_events.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lumora {
namespace {

using Events = std::vector<std::pair<std::string, nlohmann::json>>;

// pk is what tells contacts apart; two events with the same pk are states of one contact.
nlohmann::json presence(const std::string& key, const std::string& status) {
    return {{"pk", key}, {"status", status}, {"status_text", ""}, {"avatar", ""}};
}

TEST(StandingEvents, KeepTheLastStateOfEachContactAndOfTheConnectionInTheirOrder) {
    StandingEvents standing;
    standing.note("server-connecting", {{"retry_in", 0}});
    standing.note("contact-status", presence("alice", "online"));
    // Displaces server-connecting, which is why the list below starts here.
    standing.note("server-connected", nullptr);
    standing.note("server-authenticated", nullptr);
    standing.note("new-message", {{"chat_id", 1}});  // news, not a state
    standing.note("contact-status", presence("bob", "away"));
    // Alice's new state goes to the end, behind bob, instead of taking the place of the old one.
    standing.note("contact-status", presence("alice", "offline"));
    EXPECT_EQ(standing.current(), (Events{{"server-connected", nullptr},
                                          {"server-authenticated", nullptr},
                                          {"contact-status", presence("bob", "away")},
                                          {"contact-status", presence("alice", "offline")}}));
}

TEST(StandingEvents, ADisconnectionEndsTheAuthenticatedState) {
    StandingEvents standing;
    standing.note("server-connected", nullptr);
    standing.note("server-authenticated", nullptr);
    standing.note("server-disconnected", nullptr);
    EXPECT_EQ(standing.current(), (Events{{"server-disconnected", nullptr}}));
}

TEST(StandingEvents, APresenceWithoutAKeyIsNotKeptAndTheirNumberIsBounded) {
    StandingEvents standing;
    standing.note("contact-status", {{"status", "online"}});
    // A pk that is not a string is treated like a missing one.
    standing.note("contact-status", {{"pk", 7}, {"status", "online"}});
    EXPECT_TRUE(standing.current().empty());
    // Ten presences more than the limit are noted, and the count must stop at it.
    for (std::size_t i = 0; i < StandingEvents::kept_presences + 10; ++i)
        standing.note("contact-status", presence("key" + std::to_string(i), "online"));
    EXPECT_EQ(standing.current().size(), StandingEvents::kept_presences);
    // A contact already kept still changes.
    standing.note("contact-status", presence("key0", "dnd"));
    EXPECT_EQ(standing.current().back(),
              (std::pair<std::string, nlohmann::json>{"contact-status", presence("key0", "dnd")}));
}

}  // namespace
}  // namespace lumora
