/*
 * Runs the edit and delete commands for stored messages through the command shell and checks what
 * they leave behind: the message row, search results, the chat preview, outbox rows and announced
 * events. The main fixture opens an identity and stores one own and one foreign message in a
 * direct chat, which the tests then change or fail to change. Refused commands are checked for
 * their error text and for having no effect. The last test uses the base fixture directly, because
 * it has to start without an identity.
 */
#include <gtest/gtest.h>

#include "support/command_fixture.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using testing::CommandTestShell;
using testing::MessagingCommandTest;

constexpr const char* peer = "peer-key";

class MessageCommands : public MessagingCommandTest {
  protected:
    // The identity comes first because own_key() supplies the sender of the own message, and a
    // matching sender is what makes a message editable. The peer's message is one second newer.
    void SetUp() override {
        start_with_identity();
        chat_ = storage()->get_or_create_direct_chat(peer);
        own_ = store_message(chat_, own_key(), "original words", 10);
        theirs_ = store_message(chat_, peer, "their words", 11);
    }
    StoredMessage message(std::int64_t id) { return storage()->get_message(id).value(); }
    // Goes through the search command and not the table, so it shows whether the searchable text
    // followed an edit or a deletion.
    std::size_t search_hits(const std::string& query) {
        return result("search_messages", {{"query", query}}).size();
    }

    std::int64_t chat_ = 0, own_ = 0, theirs_ = 0;
};

TEST_F(MessageCommands, EditReplacesContentAndPlainTextAndAnnouncesIt) {
    // Any chat id will do: the message is found by its id.
    EXPECT_EQ(
        result("edit_message_cmd", {{"msgId", own_}, {"chatId", 777}, {"newText", "new words"}}),
        nullptr);
    const StoredMessage edited = message(own_);
    EXPECT_EQ(edited.content, "new words");
    EXPECT_EQ(edited.plaintext, "new words");
    EXPECT_TRUE(edited.edited_at);
    EXPECT_EQ(search_hits("new words"), 1u);
    EXPECT_EQ(search_hits("original"), 0u);
    EXPECT_EQ(shell_->events(),
              (std::vector<CommandTestShell::Event>{
                  {"message-edited", {{"message_id", own_}, {"new_content", "new words"}}}}));
}

TEST_F(MessageCommands, TheChatPreviewFollowsAnEditOfTheMessageItShowsOnly) {
    struct Case {
        const char* peer;
        bool edit_newest;  // else an older own message, under the peer's newer one
        std::string preview;
        std::int64_t preview_time;
    };
    // The preview shows the newest message, with a prefix for own ones, and keeps that message's
    // own time: 12 after the edit, not the time of editing. In the second case the peer's message
    // at 11 is the newest, so editing the one at 10 must leave both text and time alone.
    const Case cases[] = {
        {"newest-edited", true, "Вы: new words", 12},
        {"older-edited", false, "their words", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peer);
        const std::int64_t chat = storage()->get_or_create_direct_chat(c.peer);
        const std::int64_t older = store_message(chat, own_key(), "older words", 10);
        store_message(chat, c.peer, "their words", 11);
        const std::int64_t target =
            c.edit_newest ? store_message(chat, own_key(), "newest words", 12) : older;
        result("edit_message_cmd", {{"msgId", target}, {"chatId", chat}, {"newText", "new words"}});
        for (const Chat& stored : storage()->list_chats()) {
            if (stored.id != chat)
                continue;
            EXPECT_EQ(stored.last_message, c.preview);
            EXPECT_EQ(stored.last_message_time, c.preview_time);
        }
    }
}

TEST_F(MessageCommands, OnlyTextMessagesCanBeEdited) {
    const std::string record = R"({"data":"AAEC","file_name":"cat.png","mime_type":"image/png"})";
    for (const std::string kind : {"image", "file", "audio", "sticker"}) {
        // The message is the user's own, so the refusal can only be due to its content type. The
        // record passed as the last argument is what reads back as plaintext.
        StoredMessage message;
        message.chat_id = chat_;
        message.sender_key = own_key();
        message.content = "envelope of " + kind;
        message.content_type = kind;
        message.timestamp = 20;
        message.status = "sent";
        const std::int64_t id = storage()->insert_message(message, "preview", record);
        EXPECT_EQ(failure("edit_message_cmd", {{"msgId", id}, {"chatId", chat_}, {"newText", "x"}}),
                  "Можно изменить только текстовое сообщение")
            << kind;
        // The local variable hides the fixture's method of the same name, hence the explicit this.
        const StoredMessage kept = this->message(id);
        EXPECT_EQ(kept.content, "envelope of " + kind);
        EXPECT_EQ(kept.plaintext, record) << "the sender's only copy of the file";
        EXPECT_EQ(kept.edited_at, std::nullopt);
    }
    EXPECT_TRUE(shell_->events().empty());
}

TEST_F(MessageCommands, EditingADeletedOwnMessageGivesItContentAgainWhileStaysDeleted) {
    // Deleting leaves the row and its sender in place, so the later edit still finds an own
    // message. It fills the content but does not clear the deleted mark.
    result("delete_message_cmd", {{"msgId", own_}, {"chatId", chat_}});
    result("edit_message_cmd", {{"msgId", own_}, {"chatId", chat_}, {"newText", "back"}});
    const StoredMessage edited = message(own_);
    EXPECT_EQ(edited.content, "back");
    EXPECT_TRUE(edited.is_deleted);
}

TEST_F(MessageCommands, DeleteKeepsTheRowEmptyAndDropsItsUnsentOutboxRow) {
    storage()->enqueue_outbox("direct", peer, own_, "{}", "text", start_time);
    const std::int64_t other_own = store_message(chat_, own_key(), "delivered", 12);
    const std::int64_t sent_row =
        storage()->enqueue_outbox("direct", peer, other_own, "{}", "text", start_time);
    // Leaves one queued row for own_ and one sent row for other_own. Deleting a message drops its
    // row only while it is still queued, so the sent list holds one row after both deletions.
    storage()->mark_outbox_sent(sent_row);

    EXPECT_EQ(result("delete_message_cmd", {{"msgId", own_}, {"chatId", chat_}}), nullptr);
    const StoredMessage deleted = message(own_);
    EXPECT_TRUE(deleted.is_deleted);
    EXPECT_EQ(deleted.content, "");
    EXPECT_EQ(deleted.plaintext, std::nullopt);
    EXPECT_EQ(search_hits("original"), 0u);
    EXPECT_TRUE(storage()->list_outbox("queued", 10).empty());
    EXPECT_EQ(storage()->list_outbox("sent", 10).size(), 1u);

    result("delete_message_cmd", {{"msgId", other_own}, {"chatId", chat_}});
    EXPECT_EQ(storage()->list_outbox("sent", 10).size(), 1u) << "a delivered row stays listed";
    EXPECT_EQ(shell_->events(), (std::vector<CommandTestShell::Event>{
                                    {"message-deleted", {{"message_id", own_}}},
                                    {"message-deleted", {{"message_id", other_own}}}}));
}

TEST_F(MessageCommands, RefusalsChangeNothingAndAnnounceNothing) {
    struct Case {
        std::int64_t message_id;
        const char* expected;
    };
    const Case cases[] = {
        {-1, "Message not found"}, {9999, "Message not found"}, {0, "Not your message"}};
    for (const auto& c : cases) {
        // Id 0 in the table stands for the peer's message, which exists but has another sender;
        // the other two ids match no row.
        const std::int64_t id = c.message_id == 0 ? theirs_ : c.message_id;
        EXPECT_EQ(failure("edit_message_cmd", {{"msgId", id}, {"chatId", chat_}, {"newText", "x"}}),
                  c.expected);
        EXPECT_EQ(failure("delete_message_cmd", {{"msgId", id}, {"chatId", chat_}}), c.expected);
    }
    EXPECT_EQ(message(theirs_).content, "their words");
    EXPECT_FALSE(message(theirs_).is_deleted);
    EXPECT_TRUE(shell_->events().empty());
}

TEST_F(MessageCommands, AnUnreadableMessageCountsAsNotFound) {
    // Puts text where a number is expected: the row is still there but can't be read as a message,
    // and the command answers as if it were absent.
    storage()->database().execute("UPDATE messages SET timestamp = 'noon' WHERE id = " +
                                  std::to_string(own_));
    EXPECT_EQ(failure("delete_message_cmd", {{"msgId", own_}, {"chatId", chat_}}),
              "Message not found");
}

TEST_F(MessageCommands, StorageFailuresAnswerTheirTextAndAnnounceNothing) {
    storage()->enqueue_outbox("direct", peer, own_, "{}", "text", start_time);
    // Deleting also updates the message row, so this one refusal makes both commands fail. The
    // queued row is stored beforehand to show that a failed deletion does not drop it.
    refuse("UPDATE", "messages", "disk I/O error");
    EXPECT_EQ(failure("edit_message_cmd", {{"msgId", own_}, {"chatId", chat_}, {"newText", "x"}}),
              "disk I/O error");
    EXPECT_EQ(failure("delete_message_cmd", {{"msgId", own_}, {"chatId", chat_}}),
              "disk I/O error");
    EXPECT_EQ(message(own_).content, "original words");
    EXPECT_EQ(storage()->list_outbox("queued", 10).size(), 1u) << "the outbox row is kept too";
    EXPECT_TRUE(shell_->events().empty());
}

// The id must be given even though the message is found without it. Only the start of the error is
// compared, so the rest of its wording may change.
TEST_F(MessageCommands, ChatIdIsRequired) {
    EXPECT_TRUE(failure("edit_message_cmd", {{"msgId", own_}, {"newText", "x"}})
                    .starts_with("invalid args `chatId`"));
    EXPECT_TRUE(
        failure("delete_message_cmd", {{"msgId", own_}}).starts_with("invalid args `chatId`"));
    EXPECT_EQ(message(own_).content, "original words");
}

using MessageCommandsWithoutIdentity = MessagingCommandTest;

// The message exists and the arguments are complete, so the missing identity alone causes the
// refusal. The row is read from storage afterwards to show it was not touched.
TEST_F(MessageCommandsWithoutIdentity, AnswerNoIdentity) {
    start_without_identity();
    const std::int64_t chat = storage()->get_or_create_direct_chat(peer);
    const std::int64_t id = store_message(chat, "", "kept", 10);
    EXPECT_EQ(failure("edit_message_cmd", {{"msgId", id}, {"chatId", chat}, {"newText", "x"}}),
              "No identity");
    EXPECT_EQ(failure("delete_message_cmd", {{"msgId", id}, {"chatId", chat}}), "No identity");
    EXPECT_EQ(storage()->get_message(id)->content, "kept");
}

}  // namespace
}  // namespace lumora
