#include <gtest/gtest.h>

#include "common/json_record.hpp"
#include "storage/database_error.hpp"
#include "storage_fixture.hpp"

namespace lumora {
namespace {

std::vector<std::int64_t> ids_of(const std::vector<OutboxItem>& items) {
    std::vector<std::int64_t> ids;
    for (const auto& item : items)
        ids.push_back(item.id);
    return ids;
}

class OutboxQueries : public testing::StorageTest {
  protected:
    // The schedule's clock, which callers supply, apart from the wall clock.
    static constexpr std::int64_t t0 = 1'700'000'000;

    std::int64_t chat_ = storage_.get_or_create_direct_chat("peer");
    std::int64_t message_ = insert_message(chat_, "me", 1, "hi");

    std::int64_t enqueue(std::int64_t message_id) {
        return storage_.enqueue_outbox("direct", "peer", message_id, "{\"envelope\":1}", "text",
                                       t0);
    }
    std::string status_of(std::int64_t row) {
        return text("SELECT status FROM outbox WHERE id = " + std::to_string(row));
    }
    std::int64_t rows() { return integer("SELECT count(*) FROM outbox"); }
};

TEST_F(OutboxQueries, AQueuedRowIsDueAtOnce) {
    testing::NowWindow window;
    auto id = storage_.enqueue_outbox("file", "peer", message_, "{\"e\":2}", "image", t0);
    window.close();
    EXPECT_TRUE(storage_.due_outbox(t0 - 1, 25).empty());
    auto due = storage_.due_outbox(t0, 25);
    ASSERT_EQ(due.size(), 1u);
    const auto& row = due[0];
    EXPECT_EQ(row.id, id);
    EXPECT_EQ(row.kind, "file");
    EXPECT_EQ(row.target, "peer");
    EXPECT_EQ(row.msg_id, message_);
    EXPECT_EQ(row.payload, "{\"e\":2}");
    EXPECT_EQ(row.content_type, "image");
    EXPECT_EQ(row.status, "queued");
    EXPECT_EQ(row.attempts, 0);
    EXPECT_EQ(row.last_error, std::nullopt);
    EXPECT_TRUE(window.holds(row.created_at));
    EXPECT_EQ(row.next_retry_at, t0);
    EXPECT_EQ(row.updated_at, row.created_at);
}

TEST_F(OutboxQueries, ARescheduledRowWaitsUntilItsTime) {
    auto id = enqueue(message_);
    const std::int64_t now = t0;
    storage_.reschedule_outbox(id, 3, now + 60, std::string("offline"));
    EXPECT_TRUE(storage_.due_outbox(now + 59, 25).empty());
    EXPECT_EQ(ids_of(storage_.due_outbox(now + 60, 25)), (std::vector<std::int64_t>{id}));
    auto row = storage_.list_outbox("queued", 10).at(0);
    EXPECT_EQ(row.attempts, 3);
    EXPECT_EQ(row.next_retry_at, now + 60);
    EXPECT_EQ(row.last_error, "offline");
    EXPECT_EQ(row.status, "queued");

    storage_.reschedule_outbox(id, 4, now - 1, std::nullopt);
    row = storage_.due_outbox(now, 25).at(0);
    EXPECT_EQ(row.attempts, 4);
    EXPECT_EQ(row.last_error, std::nullopt);
    EXPECT_EQ(json_record::write(row)["last_error"], nullptr);
}

TEST_F(OutboxQueries, TheNextDueTimeIsTheEarliestQueuedRows) {
    EXPECT_EQ(storage_.next_outbox_due(), std::nullopt);
    const auto later = enqueue(message_);
    const auto earlier = enqueue(message_);
    const auto claimed = enqueue(message_);
    storage_.reschedule_outbox(later, 1, t0 + 300, std::string("offline"));
    storage_.reschedule_outbox(earlier, 1, t0 + 5, std::string("offline"));
    storage_.reschedule_outbox(claimed, 1, t0 + 1, std::string("offline"));
    // A row being sent is not waiting for the queue.
    ASSERT_TRUE(storage_.mark_outbox_sending(claimed));
    EXPECT_EQ(storage_.next_outbox_due(), t0 + 5);
    storage_.mark_outbox_sent(earlier);
    EXPECT_EQ(storage_.next_outbox_due(), t0 + 300);
}

TEST_F(OutboxQueries, DueRowsAreTheEarliestQueuedOnesWithinTheLimit) {
    // 30 due queued rows with next_retry_at 1..30 inserted out of order, plus
    // rows that are sent, being sent or not yet due.
    auto& db = storage_.database();
    auto insert = db.prepare(
        "INSERT INTO outbox (kind, target, msg_id, payload, status, next_retry_at, created_at, "
        "updated_at) VALUES ('direct', 'peer', ?1, 'p', ?2, ?3, 0, 0)");
    for (int i = 0; i < 30; ++i) {
        insert.bind_all(message_, "queued", std::int64_t{(i * 7) % 30 + 1}).run();
        insert.reset();
    }
    insert.bind_all(message_, "sent", std::int64_t{0}).run();
    insert.reset();
    insert.bind_all(message_, "sending", std::int64_t{0}).run();
    insert.reset();
    insert.bind_all(message_, "queued", std::int64_t{31}).run();

    auto due = storage_.due_outbox(30, 25);
    ASSERT_EQ(due.size(), 25u);
    for (std::size_t i = 0; i < due.size(); ++i) {
        EXPECT_EQ(due[i].next_retry_at, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(due[i].status, "queued");
    }
}

TEST_F(OutboxQueries, ASentRowStaysListedWithItsAttempts) {
    auto id = enqueue(message_);
    storage_.reschedule_outbox(id, 2, 0, std::string("offline"));
    testing::NowWindow window;
    storage_.mark_outbox_sent(id);
    window.close();
    EXPECT_TRUE(storage_.due_outbox(t0, 25).empty());
    EXPECT_TRUE(storage_.list_outbox("queued", 10).empty());
    auto sent = storage_.list_outbox("sent", 10);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].attempts, 2);
    EXPECT_EQ(sent[0].last_error, "offline");
    EXPECT_TRUE(window.holds(sent[0].updated_at));
}

TEST_F(OutboxQueries, ListIsMostRecentlyChangedFirstWithinTheLimit) {
    execute(
        "INSERT INTO outbox (id, kind, target, msg_id, payload, status, next_retry_at, "
        "created_at, updated_at) VALUES"
        " (1, 'direct', 'p', 1, 'x', 'queued', 0, 0, 200),"
        " (2, 'direct', 'p', 1, 'x', 'queued', 0, 0, 300),"
        " (3, 'direct', 'p', 1, 'x', 'sent', 0, 0, 400),"
        " (4, 'direct', 'p', 1, 'x', 'queued', 0, 0, 100),"
        " (5, 'direct', 'p', 1, 'x', 'queued', 0, 0, 300)");
    EXPECT_EQ(ids_of(storage_.list_outbox("queued", 10)), (std::vector<std::int64_t>{5, 2, 1, 4}));
    EXPECT_EQ(ids_of(storage_.list_outbox("queued", 2)), (std::vector<std::int64_t>{5, 2}));
    EXPECT_EQ(ids_of(storage_.list_outbox("sent", 10)), (std::vector<std::int64_t>{3}));
}

TEST_F(OutboxQueries, CancelTakesQueuedAndSentRowsAndLeavesADeliveryUnderWayToSettle) {
    auto other = insert_message(chat_, "me", 2, "other");
    auto queued = enqueue(message_);
    auto sent = enqueue(message_);
    storage_.mark_outbox_sent(sent);
    auto in_flight = enqueue(message_);
    storage_.mark_outbox_sending(in_flight);
    auto kept = enqueue(other);

    EXPECT_TRUE(storage_.cancel_outbox_for_message(message_));
    EXPECT_EQ(ids_of(storage_.list_outbox("queued", 10)), (std::vector<std::int64_t>{kept}));
    EXPECT_TRUE(storage_.list_outbox("sent", 10).empty());
    EXPECT_EQ(status_of(in_flight), "cancelling");
    EXPECT_TRUE(storage_.is_outbox_cancelling(in_flight));
    EXPECT_FALSE(storage_.is_outbox_cancelling(queued));
    EXPECT_FALSE(storage_.is_outbox_cancelling(kept));
    // Only the delivery under way is left, and no queued row went this time.
    EXPECT_FALSE(storage_.cancel_outbox_for_message(message_));
    EXPECT_FALSE(storage_.cancel_outbox_for_message(999));
    EXPECT_EQ(rows(), 2);
    // Neither claimed again nor due.
    EXPECT_FALSE(storage_.mark_outbox_sending(in_flight));
    EXPECT_EQ(ids_of(storage_.due_outbox(t0, 25)), (std::vector<std::int64_t>{kept}));
}

TEST_F(OutboxQueries, AnEditReplacesWhatTheRowsNotYetSentWillDeliver) {
    auto queued = enqueue(message_);
    auto in_flight = enqueue(message_);
    storage_.mark_outbox_sending(in_flight);
    auto sent = enqueue(message_);
    storage_.mark_outbox_sent(sent);
    enqueue(insert_message(chat_, "me", 2, "other"));

    EXPECT_EQ(ids_of(storage_.unsent_outbox_for_message(message_)),
              (std::vector<std::int64_t>{queued, in_flight}));
    for (auto row : {queued, in_flight, sent})
        storage_.replace_outbox_payload(row, "new");
    auto payload_of = [&](std::int64_t row) {
        return text("SELECT payload FROM outbox WHERE id = " + std::to_string(row));
    };
    EXPECT_EQ(payload_of(queued), "new");
    EXPECT_EQ(payload_of(in_flight), "new");
    EXPECT_EQ(payload_of(sent), "{\"envelope\":1}") << "what was delivered stays on record";
}

TEST_F(OutboxQueries, ARowClaimedForSendingIsNotDueAndGoesBackWhenItFails) {
    auto id = enqueue(message_);
    EXPECT_TRUE(storage_.mark_outbox_sending(id));
    EXPECT_FALSE(storage_.mark_outbox_sending(id));  // claimed once only
    EXPECT_EQ(status_of(id), "sending");
    EXPECT_TRUE(storage_.due_outbox(t0, 25).empty());

    storage_.reschedule_outbox(id, 1, 0, std::string("timeout"));
    EXPECT_EQ(status_of(id), "queued");
    EXPECT_EQ(ids_of(storage_.due_outbox(t0, 25)), (std::vector<std::int64_t>{id}));

    // A sent row is never claimed again.
    storage_.mark_outbox_sent(id);
    EXPECT_FALSE(storage_.mark_outbox_sending(id));
    EXPECT_EQ(status_of(id), "sent");
    EXPECT_FALSE(storage_.mark_outbox_sending(999));
}

TEST_F(OutboxQueries, RowsLeftSendingAreQueuedAgainAtStart) {
    auto interrupted = enqueue(message_);
    auto sent = enqueue(message_);
    auto queued = enqueue(message_);
    storage_.mark_outbox_sending(interrupted);
    storage_.mark_outbox_sending(sent);
    storage_.mark_outbox_sent(sent);

    auto cancelled_message = insert_message(chat_, "me", 2, "cancelled");
    auto cancelled = enqueue(cancelled_message);
    storage_.mark_outbox_sending(cancelled);
    storage_.cancel_outbox_for_message(cancelled_message);

    storage_.requeue_sending_outbox();

    EXPECT_EQ(status_of(interrupted), "queued");
    EXPECT_EQ(status_of(sent), "sent");
    EXPECT_EQ(status_of(queued), "queued");
    EXPECT_EQ(storage_.due_outbox(t0, 25).size(), 2u);
    // A cancel that waited for a delivery the process never finished.
    EXPECT_EQ(integer("SELECT count(*) FROM outbox WHERE id = " + std::to_string(cancelled)), 0);
    EXPECT_EQ(storage_.get_message(cancelled_message).value().status, "failed");
    EXPECT_EQ(storage_.get_message(message_).value().status, "delivered");
}

TEST_F(OutboxQueries, UnsentRowsOfAMessageOrChatAreRemovedAndSentOnesStay) {
    auto other_chat = storage_.get_or_create_direct_chat("other");
    auto second = insert_message(chat_, "me", 2, "two");
    auto elsewhere = insert_message(other_chat, "me", 3, "three");
    auto fill = [&] {
        execute("DELETE FROM outbox");
        for (auto message : {message_, second, elsewhere}) {
            enqueue(message);
            storage_.mark_outbox_sending(enqueue(message));
            storage_.mark_outbox_sent(enqueue(message));
        }
    };
    auto remaining = [&](std::int64_t message) {
        return text(
            "SELECT coalesce(group_concat(status, ','), '') FROM "
            "(SELECT status FROM outbox WHERE msg_id = " +
            std::to_string(message) + " ORDER BY id)");
    };

    fill();
    storage_.delete_unsent_outbox_for_message(message_);
    EXPECT_EQ(remaining(message_), "sent");
    EXPECT_EQ(remaining(second), "queued,sending,sent");
    EXPECT_EQ(remaining(elsewhere), "queued,sending,sent");

    fill();
    storage_.delete_unsent_outbox_for_chat(chat_);
    EXPECT_EQ(remaining(message_), "sent");
    EXPECT_EQ(remaining(second), "sent");
    EXPECT_EQ(remaining(elsewhere), "queued,sending,sent");
}

TEST_F(OutboxQueries, AMessageHasUnsentRowsUntilEveryRowIsSent) {
    auto first = enqueue(message_);
    auto second = enqueue(message_);
    EXPECT_TRUE(storage_.has_unsent_outbox(message_));
    storage_.mark_outbox_sent(first);
    storage_.mark_outbox_sending(second);
    EXPECT_TRUE(storage_.has_unsent_outbox(message_));
    storage_.mark_outbox_sent(second);
    EXPECT_FALSE(storage_.has_unsent_outbox(message_));
    EXPECT_FALSE(storage_.has_unsent_outbox(999));
}

TEST_F(OutboxQueries, GivingUpRemovesTheRowAndFailsItsMessage) {
    auto given_up = enqueue(message_);
    auto other_message = insert_message(chat_, "me", 2, "other");
    auto kept = enqueue(other_message);
    storage_.give_up_outbox(given_up);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(storage_.get_message(message_).value().status, "failed");
    EXPECT_EQ(storage_.get_message(other_message).value().status, "delivered");
    storage_.give_up_outbox(given_up);  // gone already: no error, nothing changes
    EXPECT_EQ(status_of(kept), "queued");
}

TEST_F(OutboxQueries, GivingUpIsAllOrNothing) {
    auto id = enqueue(message_);
    execute(
        "CREATE TRIGGER keep_status BEFORE UPDATE OF status ON messages "
        "BEGIN SELECT RAISE(ABORT, 'status is kept'); END");
    EXPECT_THROW(storage_.give_up_outbox(id), DatabaseError);
    EXPECT_EQ(rows(), 1);
}

}  // namespace
}  // namespace lumora
