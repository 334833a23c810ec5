/*
 * Drives the reaction commands through the test shell and checks three things together: the
 * command's answer, the rows in storage and the events announced. Commands act for the user's own
 * key, so the peer's reactions are written straight to storage and raise no event. The fixture
 * starts with an identity, one direct chat and one stored message; the last test needs an app
 * without identity and so uses the base fixture.
 */
#include <gtest/gtest.h>

#include "support/command_fixture.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using testing::CommandTestShell;
using testing::MessagingCommandTest;

constexpr const char* peer = "peer-key";

class ReactionCommands : public MessagingCommandTest {
  protected:
    void SetUp() override {
        // Storage and the own key are used from here on, so the start comes first; the chat
        // follows because its id goes into the message row.
        start_with_identity();
        chat_ = storage()->get_or_create_direct_chat(peer);
        message_ = store_message(chat_, peer, "hi", 10);
    }
    // The chat id is always the fixture's, even when the message belongs to another chat or to
    // none.
    json reaction_args(std::int64_t message_id, const char* emoji) {
        return {{"msgId", message_id}, {"chatId", chat_}, {"emoji", emoji}};
    }
    // Builds the expected event with the user's own key as sender, so a comparison also fails if a
    // change is announced under another key.
    CommandTestShell::Event update(const char* action, std::int64_t message_id, const char* emoji) {
        return {"reaction-update",
                {{"action", action},
                 {"emoji", emoji},
                 {"message_id", message_id},
                 {"sender_pk", own_key()}}};
    }

    std::int64_t chat_ = 0, message_ = 0;
};

TEST_F(ReactionCommands, AddingTwiceKeepsOneReactionAndAnnouncesBoth) {
    EXPECT_EQ(result("add_reaction_cmd", reaction_args(message_, "👍")), nullptr);
    EXPECT_EQ(result("add_reaction_cmd", reaction_args(message_, "👍")), nullptr);
    storage()->add_reaction(message_, peer, "👍");

    // Three adds leave two rows, one per sender; the two events below come from the two commands
    // alone.
    const json reactions = result("get_reactions", {{"chatId", chat_}});
    ASSERT_EQ(reactions.size(), 2u);
    EXPECT_EQ(reactions[0]["sender_key"], own_key());
    EXPECT_EQ(reactions[0]["emoji"], "👍");
    EXPECT_EQ(reactions[0]["message_id"], message_);
    EXPECT_EQ(reactions[1]["sender_key"], peer);
    EXPECT_EQ(shell_->events(),
              (std::vector{update("add", message_, "👍"), update("add", message_, "👍")}));
}

TEST_F(ReactionCommands, RemovingTakesOnlyTheUsersOwnReaction) {
    result("add_reaction_cmd", reaction_args(message_, "🔥"));
    storage()->add_reaction(message_, peer, "🔥");
    EXPECT_EQ(result("remove_reaction_cmd", reaction_args(message_, "🔥")), nullptr);
    EXPECT_EQ(result("remove_reaction_cmd", reaction_args(message_, "🔥")), nullptr)
        << "a missing reaction is no error";

    const json reactions = result("get_reactions", {{"chatId", chat_}});
    ASSERT_EQ(reactions.size(), 1u);
    EXPECT_EQ(reactions[0]["sender_key"], peer);
    EXPECT_EQ(shell_->events().back(), update("remove", message_, "🔥"));
    // One add and two removes: the second remove found nothing to delete and was still announced.
    EXPECT_EQ(shell_->events().size(), 3u);
}

TEST_F(ReactionCommands, AReactionOnAnUnknownMessageIsStoredAllTheSame) {
    EXPECT_EQ(result("add_reaction_cmd", reaction_args(4242, "❤")), nullptr);
    // Read by SQL, since the listing goes by chat and leaves out a reaction whose message is
    // unknown.
    auto statement = storage()->database().prepare(
        "SELECT sender_key, emoji FROM message_reactions WHERE message_id = 4242");
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.column_text(0), own_key());
    EXPECT_EQ(statement.column_text(1), "❤");
    EXPECT_EQ(result("get_reactions", {{"chatId", chat_}}), json::array());
}

TEST_F(ReactionCommands, ListingIsPerChat) {
    const std::int64_t other_chat = storage()->get_or_create_direct_chat("other");
    const std::int64_t other_message = store_message(other_chat, "other", "yo", 11);
    // The arguments name the first chat, yet the reaction is listed under the message's own chat.
    result("add_reaction_cmd", reaction_args(other_message, "😂"));
    EXPECT_EQ(result("get_reactions", {{"chatId", chat_}}), json::array());
    EXPECT_EQ(result("get_reactions", {{"chatId", other_chat}}).size(), 1u);
}

TEST_F(ReactionCommands, StorageFailuresAnswerTheirTextAndAnnounceNothing) {
    result("add_reaction_cmd", reaction_args(message_, "👍"));
    const auto announced = shell_->events().size();
    refuse("INSERT", "message_reactions", "disk full");
    refuse("DELETE", "message_reactions", "disk full");
    EXPECT_EQ(failure("add_reaction_cmd", reaction_args(message_, "🔥")), "disk full");
    // Names the stored reaction, so the delete has a row to fail on.
    EXPECT_EQ(failure("remove_reaction_cmd", reaction_args(message_, "👍")), "disk full");
    EXPECT_EQ(shell_->events().size(), announced);
    EXPECT_EQ(result("get_reactions", {{"chatId", chat_}}).size(), 1u);
}

using ReactionCommandsWithoutIdentity = MessagingCommandTest;

TEST_F(ReactionCommandsWithoutIdentity, AnswerNoIdentity) {
    start_without_identity();
    for (const char* command : {"add_reaction_cmd", "remove_reaction_cmd"}) {
        EXPECT_EQ(failure(command, {{"msgId", 1}, {"chatId", 1}, {"emoji", "👍"}}), "No identity");
    }
    EXPECT_TRUE(shell_->events().empty());
}

}  // namespace
}  // namespace lumora
