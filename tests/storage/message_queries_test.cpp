#include <gtest/gtest.h>
#include <sqlite3.h>

#include "common/json_record.hpp"
#include "storage/database_error.hpp"
#include "storage/row_reader.hpp"
#include "storage_fixture.hpp"

namespace lumora {
namespace {

std::vector<std::int64_t> times_of(const std::vector<StoredMessage>& messages) {
    std::vector<std::int64_t> times;
    for (const auto& m : messages)
        times.push_back(m.timestamp);
    return times;
}

class MessageQueries : public testing::StorageTest {
  protected:
    std::int64_t chat_ = storage_.get_or_create_direct_chat("peer");
};

TEST_F(MessageQueries, InsertStoresTheMessageAndMovesTheChatPreview) {
    StoredMessage message;
    message.id = 77;            // ignored
    message.edited_at = 5;      // ignored
    message.is_deleted = true;  // ignored
    message.plaintext = "ignored too";
    message.chat_id = chat_;
    message.sender_key = "me";
    message.content = "{\"envelope\":1}";
    message.content_type = "text";
    message.timestamp = 500;
    message.status = "sent";
    auto id = storage_.insert_message(message, "Вы: привет", "привет");

    auto stored = storage_.get_message(id);
    ASSERT_TRUE(stored);
    StoredMessage expected = message;
    expected.id = id;
    expected.edited_at = std::nullopt;
    expected.is_deleted = false;
    expected.plaintext = "привет";
    EXPECT_EQ(*stored, expected);
    auto chat = storage_.list_chats().at(0);
    EXPECT_EQ(chat.last_message, "Вы: привет");
    EXPECT_EQ(chat.last_message_time, 500);

    // An older message inserted later moves the chat's time back.
    message.timestamp = 100;
    storage_.insert_message(message, "older", "older");
    chat = storage_.list_chats().at(0);
    EXPECT_EQ(chat.last_message, "older");
    EXPECT_EQ(chat.last_message_time, 100);
}

TEST_F(MessageQueries, InsertRefusesAnUnknownChatOrReplyAndWritesNothing) {
    StoredMessage message;
    message.sender_key = "me";
    message.content = "c";
    message.content_type = "text";
    message.timestamp = 1;
    message.status = "sent";
    struct Case {
        const char* name;
        std::int64_t chat_id;
        std::optional<std::int64_t> reply_to;
    };
    for (const Case& c :
         {Case{"unknown chat", 999, std::nullopt}, Case{"unknown reply", chat_, 42}}) {
        SCOPED_TRACE(c.name);
        message.chat_id = c.chat_id;
        message.reply_to = c.reply_to;
        try {
            storage_.insert_message(message, "p", "p");
            ADD_FAILURE() << "the insert must fail";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.extended_code(), SQLITE_CONSTRAINT_FOREIGNKEY);
        }
    }
    EXPECT_EQ(integer("SELECT count(*) FROM messages"), 0);
}

TEST_F(MessageQueries, AFailedPreviewTakesTheMessageBack) {
    execute(
        "CREATE TRIGGER no_preview BEFORE UPDATE OF last_message ON chats "
        "BEGIN SELECT RAISE(ABORT, 'no preview'); END");
    EXPECT_THROW(insert_message(chat_, "peer", 10, "hi"), DatabaseError);
    EXPECT_THROW(storage_.insert_system_message(chat_, "joined"), DatabaseError);
    EXPECT_EQ(integer("SELECT count(*) FROM messages"), 0);
}

TEST_F(MessageQueries, SystemMessageIsThePreviewAndHasNoPlaintext) {
    testing::NowWindow window;
    auto id = storage_.insert_system_message(chat_, "Боб покинул(а) чат");
    window.close();
    auto message = storage_.get_message(id).value();
    EXPECT_EQ(message.sender_key, "system");
    EXPECT_EQ(message.content, "Боб покинул(а) чат");
    EXPECT_EQ(message.content_type, "system");
    EXPECT_EQ(message.status, "delivered");
    EXPECT_EQ(message.reply_to, std::nullopt);
    EXPECT_EQ(message.edited_at, std::nullopt);
    EXPECT_FALSE(message.is_deleted);
    EXPECT_EQ(message.plaintext, std::nullopt);
    EXPECT_TRUE(window.holds(message.timestamp));
    auto chat = storage_.list_chats().at(0);
    EXPECT_EQ(chat.last_message, "Боб покинул(а) чат");
    EXPECT_EQ(chat.last_message_time, message.timestamp);
}

TEST_F(MessageQueries, ListReturnsTheNewestPageOldestFirst) {
    auto other = storage_.get_or_create_direct_chat("other");
    for (std::int64_t t : {30, 10, 20})
        insert_message(chat_, "peer", t, "m");
    insert_message(other, "other", 25, "elsewhere");
    struct Case {
        std::int64_t limit;
        std::optional<std::int64_t> before;
        std::vector<std::int64_t> times;
    };
    const Case cases[] = {
        {2, std::nullopt, {20, 30}}, {10, std::nullopt, {10, 20, 30}}, {10, 20, {10}}, {10, 10, {}},
        {0, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "limit " << c.limit << " before " << c.before.value_or(-1));
        std::optional<MessagesBefore> before;
        if (c.before)
            before = MessagesBefore{.timestamp = *c.before, .id = std::nullopt};
        EXPECT_EQ(times_of(storage_.list_messages(chat_, c.limit, before)), c.times);
    }
}

TEST_F(MessageQueries, EqualTimestampsComeInIdOrder) {
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 4; ++i)
        ids.push_back(insert_message(chat_, "peer", 50, "same"));
    auto page = storage_.list_messages(chat_, 3);
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(page[0].id, ids[1]);
    EXPECT_EQ(page[1].id, ids[2]);
    EXPECT_EQ(page[2].id, ids[3]);
}

TEST_F(MessageQueries, GetMessageIsAbsentForUnknownIdAndAnErrorForAnUnreadableRow) {
    EXPECT_EQ(storage_.get_message(12345), std::nullopt);
    auto id = insert_message(chat_, "peer", 1, "x");
    execute("UPDATE messages SET status = NULL");
    EXPECT_THROW(storage_.get_message(id), UnreadableRow);
    EXPECT_TRUE(storage_.list_messages(chat_, 10).empty());  // left out of lists
}

TEST_F(MessageQueries, MessagesAreFoundBySenderAndTimestamp) {
    auto first = insert_message(chat_, "peer", 100, "a");
    auto second = insert_message(chat_, "peer", 100, "b");
    insert_message(chat_, "me", 100, "c");
    EXPECT_EQ(storage_.find_message_id("peer", 100), first);
    EXPECT_EQ(storage_.find_message_id("peer", 101), std::nullopt);
    EXPECT_EQ(storage_.find_message_id("nobody", 100), std::nullopt);

    testing::NowWindow window;
    storage_.edit_message_by_ref("peer", 100, "new");
    window.close();
    for (auto id : {first, second}) {
        auto m = storage_.get_message(id).value();
        EXPECT_EQ(m.content, "new");
        EXPECT_EQ(m.plaintext, "new");
        ASSERT_TRUE(m.edited_at);
        EXPECT_TRUE(window.holds(*m.edited_at));
    }
    EXPECT_EQ(text("SELECT content FROM messages WHERE sender_key = 'me'"), "envelope");
}

TEST_F(MessageQueries, EditReplacesContentAndPlaintext) {
    auto id = insert_message(chat_, "me", 1, "old text");
    auto other = insert_message(chat_, "me", 2, "untouched");
    testing::NowWindow window;
    storage_.edit_message(id, "new text");
    window.close();
    auto m = storage_.get_message(id).value();
    EXPECT_EQ(m.content, "new text");
    EXPECT_EQ(m.plaintext, "new text");
    ASSERT_TRUE(m.edited_at);
    EXPECT_TRUE(window.holds(*m.edited_at));
    EXPECT_EQ(storage_.get_message(other).value().edited_at, std::nullopt);
    EXPECT_TRUE(storage_.search_messages("old", 10).empty());
    EXPECT_EQ(storage_.search_messages("new", 10).size(), 1u);
}

TEST_F(MessageQueries, SoftDeleteKeepsTheRowWithoutItsText) {
    auto id = insert_message(chat_, "peer", 1, "secret words");
    storage_.set_message_status(id, DeliveryStatus::read);
    storage_.edit_message(id, "edited words");
    auto edited_at = storage_.get_message(id).value().edited_at;

    storage_.soft_delete_message(id);

    auto listed = storage_.list_messages(chat_, 10);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].is_deleted);
    EXPECT_EQ(listed[0].content, "");
    EXPECT_EQ(listed[0].plaintext, std::nullopt);
    EXPECT_EQ(listed[0].status, "read");
    EXPECT_EQ(listed[0].edited_at, edited_at);
    EXPECT_TRUE(storage_.search_messages("words", 10).empty());
    EXPECT_EQ(json_record::write(listed[0])["is_deleted"], true);
}

TEST_F(MessageQueries, ANullDeletedFlagReadsAsNotDeleted) {
    auto id = insert_message(chat_, "peer", 1, "x");
    execute("UPDATE messages SET is_deleted = NULL");
    EXPECT_FALSE(storage_.get_message(id).value().is_deleted);
    EXPECT_EQ(storage_.search_messages("x", 10).size(), 1u);
}

TEST_F(MessageQueries, PlaintextThatIsNotTextReadsAsAbsent) {
    auto id = insert_message(chat_, "peer", 1, "x");
    execute("UPDATE messages SET plaintext = x'ff00'");
    EXPECT_EQ(storage_.get_message(id).value().plaintext, std::nullopt);
}

TEST_F(MessageQueries, StatusChanges) {
    auto id = insert_message(chat_, "me", 1, "x");
    storage_.set_message_status(id, DeliveryStatus::failed);
    EXPECT_EQ(storage_.get_message(id).value().status, "failed");
    storage_.set_message_status(999, DeliveryStatus::read);  // no such message: no error
}

TEST_F(MessageQueries, AStatusOutsideTheKnownOnesIsReadAndPassedOnAsStored) {
    const std::string unknown[] = {"seen", "Sent", ""};
    for (const auto& status : unknown) {
        auto id = insert_message(chat_, "me", 1, "x");
        storage_.database()
            .prepare("UPDATE messages SET status = ?2 WHERE id = ?1")
            .bind_all(id, status)
            .run();
        // A peer's read receipt takes only sent and delivered messages.
        storage_.mark_read_by_peer("peer");
        const StoredMessage stored = storage_.get_message(id).value();
        EXPECT_EQ(stored.status, status);
        EXPECT_EQ(json_record::write(stored)["status"], status);
    }
}

TEST_F(MessageQueries, RedeliveredContentIsRecognisedPerChat) {
    auto other = storage_.get_or_create_direct_chat("other");
    insert_message(chat_, "peer", 100, "x", "text", "{\"nonce\":\"a\"}");
    struct Case {
        std::int64_t chat;
        std::int64_t timestamp;
        const char* content;
        bool stored;
    };
    const Case cases[] = {
        {chat_, 100, "{\"nonce\":\"a\"}", true},  {chat_, 100, "{\"nonce\":\"b\"}", false},
        {chat_, 100, "{\"nonce\":\"A\"}", false},  // exact, not case-folded
        {chat_, 101, "{\"nonce\":\"a\"}", false}, {other, 100, "{\"nonce\":\"a\"}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.chat << " " << c.timestamp << " " << c.content);
        EXPECT_EQ(storage_.has_message_with_content(c.chat, c.timestamp, c.content), c.stored);
    }
}

}  // namespace
}  // namespace lumora
