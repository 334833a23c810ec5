/*
 * Follows a contact request from being added to being answered. While a request is pending, adding
 * it again returns the same row; once answered, the row stays and a new request gets its own.
 * Incoming and outgoing requests for one key are separate rows, but an answer is set by key alone.
 */
#include <gtest/gtest.h>

#include "storage_fixture.hpp"

namespace lumora {
namespace {

using ContactRequestQueries = testing::StorageTest;

TEST_F(ContactRequestQueries, AddKeepsOnePendingRowPerKeyAndDirection) {
    testing::NowWindow window;
    auto first = storage_.add_contact_request("pk", "Алиса", "incoming");
    window.close();
    // The pending row is found by key and direction, and the new nickname is dropped.
    EXPECT_EQ(storage_.add_contact_request("pk", "Другое имя", "incoming"), first);
    EXPECT_EQ(integer("SELECT count(*) FROM contact_requests"), 1);

    auto requests = storage_.list_incoming_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, first);
    EXPECT_EQ(requests[0].nickname, "Алиса");  // the stored name stays
    EXPECT_EQ(requests[0].status, "pending");
    EXPECT_TRUE(window.holds(requests[0].created_at));

    auto outgoing = storage_.add_contact_request("pk", "", "outgoing");
    EXPECT_NE(outgoing, first);

    // No direction is given, so the incoming and the outgoing row both become accepted.
    storage_.set_request_status("pk", "accepted");
    EXPECT_EQ(text("SELECT group_concat(status) FROM contact_requests"), "accepted,accepted");
    // No pending row is left to return, so a third one is added beside the two answered ones.
    auto renewed = storage_.add_contact_request("pk", "Алиса", "incoming");
    EXPECT_NE(renewed, first);
    EXPECT_NE(renewed, outgoing);
    EXPECT_EQ(integer("SELECT count(*) FROM contact_requests"), 3);
}

TEST_F(ContactRequestQueries, ListsPendingIncomingNewestFirst) {
    // The rows to be filtered out have the latest times, 400 to 600, so a missing filter would put
    // them at the front.
    execute(
        "INSERT INTO contact_requests (public_key, nickname, direction, status, created_at) VALUES"
        " ('old', 'o', 'incoming', 'pending', 100),"
        " ('new', 'n', 'incoming', 'pending', 300),"
        " ('mid', 'm', 'incoming', 'pending', 200),"
        " ('out', 'x', 'outgoing', 'pending', 400),"
        " ('rejected', 'r', 'incoming', 'rejected', 500),"
        " ('accepted', 'a', 'incoming', 'accepted', 600)");
    std::vector<std::string> keys;
    for (const auto& r : storage_.list_incoming_requests())
        keys.push_back(r.public_key);
    EXPECT_EQ(keys, (std::vector<std::string>{"new", "mid", "old"}));
}

TEST_F(ContactRequestQueries, PendingOutgoingCheck) {
    storage_.add_contact_request("asked", "", "outgoing");
    storage_.add_contact_request("asking", "n", "incoming");
    storage_.add_contact_request("answered", "", "outgoing");
    storage_.set_request_status("answered", "rejected");
    struct Case {
        const char* key;
        bool pending;
    };
    // Each false case misses one condition: the direction, the pending status, or any request at
    // all.
    for (const Case& c : {Case{"asked", true}, Case{"asking", false}, Case{"answered", false},
                          Case{"stranger", false}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(storage_.has_pending_outgoing_request(c.key), c.pending);
    }
}

}  // namespace
}  // namespace lumora
