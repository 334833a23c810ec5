#include <gtest/gtest.h>

#include "storage/database_error.hpp"
#include "storage_fixture.hpp"

namespace lumora {
namespace {

// The send path writes the message and its outbox row under one transaction of
// its own, around methods that open their own transactions inside it.
class StorageTransactions : public testing::StorageTest {
  protected:
    std::int64_t chat_ = storage_.get_or_create_direct_chat("peer");

    void send(bool commit) {
        Transaction transaction(storage_.database());
        auto id = insert_message(chat_, "me", 10, "hello");
        storage_.enqueue_outbox("direct", "peer", id, "{}", "text", 0);
        if (commit)
            transaction.commit();
    }
    std::int64_t messages() { return integer("SELECT count(*) FROM messages"); }
    std::int64_t outbox_rows() { return integer("SELECT count(*) FROM outbox"); }
};

TEST_F(StorageTransactions, ACallersTransactionHoldsSeveralMethodsTogether) {
    send(true);
    EXPECT_EQ(messages(), 1);
    EXPECT_EQ(outbox_rows(), 1);
    EXPECT_EQ(storage_.list_chats().at(0).last_message, "hello");

    // Left without commit, the message's own committed transaction goes with the caller's.
    send(false);
    EXPECT_EQ(messages(), 1);
    EXPECT_EQ(outbox_rows(), 1);
}

TEST_F(StorageTransactions, AFailureHalfWayLeavesNothingBehind) {
    execute(
        "CREATE TRIGGER no_outbox BEFORE INSERT ON outbox "
        "BEGIN SELECT RAISE(ABORT, 'outbox is full'); END");
    EXPECT_THROW(send(true), DatabaseError);
    EXPECT_EQ(messages(), 0);
    EXPECT_EQ(outbox_rows(), 0);
    EXPECT_EQ(storage_.list_chats().at(0).last_message, std::nullopt);

    // The connection goes on working afterwards.
    execute("DROP TRIGGER no_outbox");
    send(true);
    EXPECT_EQ(messages(), 1);
    EXPECT_EQ(outbox_rows(), 1);
}

TEST_F(StorageTransactions, AMethodFailingInsideACallersTransactionLeavesTheCallersWork) {
    Transaction transaction(storage_.database());
    auto first = insert_message(chat_, "me", 10, "kept");
    StoredMessage orphan;
    orphan.chat_id = 999;
    orphan.sender_key = "me";
    orphan.content = "c";
    orphan.content_type = "text";
    orphan.timestamp = 11;
    orphan.status = "sent";
    EXPECT_THROW(storage_.insert_message(orphan, "lost", "lost"), DatabaseError);
    transaction.commit();
    EXPECT_EQ(messages(), 1);
    EXPECT_EQ(storage_.get_message(first).value().plaintext, "kept");
    EXPECT_EQ(storage_.list_chats().at(0).last_message, "kept");
}

}  // namespace
}  // namespace lumora
