/*
 * Checks how reactions are added, removed and listed against a real database. The fixture stores
 * one direct chat with one message from "peer" at time 100, and each test adds reactions to it and
 * reads them back through the chat's list. Where the list could hide a row, the table is counted
 * directly.
 */
#include <gtest/gtest.h>

#include "storage_fixture.hpp"

namespace lumora {
namespace {

class ReactionQueries : public testing::StorageTest {
  protected:
    // Members are initialized in declaration order, so the chat must stay above the message that
    // is inserted into it.
    std::int64_t chat_ = storage_.get_or_create_direct_chat("peer");
    std::int64_t message_ = insert_message(chat_, "peer", 100, "hi");

    std::vector<std::string> emojis() {
        std::vector<std::string> result;
        for (const auto& r : storage_.list_reactions(chat_))
            result.push_back(r.emoji);
        return result;
    }
};

TEST_F(ReactionQueries, AddingTheSameReactionTwiceKeepsOneRow) {
    testing::NowWindow window;
    storage_.add_reaction(message_, "me", "👍");
    // Closed before the repeated add, so the creation time checked below is held to the span of
    // the first one.
    window.close();
    storage_.add_reaction(message_, "me", "👍");
    storage_.add_reaction(message_, "peer", "👍");
    storage_.add_reaction(message_, "me", "❤");
    EXPECT_EQ(integer("SELECT count(*) FROM message_reactions"), 3);

    auto reactions = storage_.list_reactions(chat_);
    ASSERT_EQ(reactions.size(), 3u);
    EXPECT_EQ(reactions[0].message_id, message_);
    EXPECT_EQ(reactions[0].sender_key, "me");
    EXPECT_EQ(reactions[0].emoji, "👍");
    EXPECT_TRUE(window.holds(reactions[0].created_at));

    storage_.remove_reaction(message_, "me", "👍");
    storage_.remove_reaction(message_, "me", "🙈");  // not there: no error
    // Of the three rows, only the first is gone: the thumb left is the one from "peer".
    EXPECT_EQ(emojis(), (std::vector<std::string>{"👍", "❤"}));
}

TEST_F(ReactionQueries, ListHoldsOnlyReactionsOnStoredMessagesOfTheChat) {
    auto other_chat = storage_.get_or_create_direct_chat("other");
    auto elsewhere = insert_message(other_chat, "other", 1, "x");
    storage_.add_reaction(message_, "me", "👍");
    storage_.add_reaction(elsewhere, "me", "😂");
    storage_.add_reaction(424242, "me", "👻");  // no such message
    EXPECT_EQ(emojis(), (std::vector<std::string>{"👍"}));
}

TEST_F(ReactionQueries, ByReferenceFindsTheMessageBySenderAndTime) {
    storage_.add_reaction_by_ref("peer", 100, "me", "🔥");
    storage_.add_reaction_by_ref("peer", 101, "me", "💤");  // no message then
    storage_.add_reaction_by_ref("stranger", 100, "me", "💤");
    EXPECT_EQ(emojis(), (std::vector<std::string>{"🔥"}));
    // Counts the whole table, which shows that the two unmatched references stored nothing, not
    // just that the list leaves them out.
    EXPECT_EQ(integer("SELECT count(*) FROM message_reactions"), 1);

    // The emoji and sender fit but the time is off by one, so the reaction must survive.
    storage_.remove_reaction_by_ref("peer", 101, "me", "🔥");
    EXPECT_EQ(emojis(), (std::vector<std::string>{"🔥"}));
    storage_.remove_reaction_by_ref("peer", 100, "me", "🔥");
    EXPECT_TRUE(emojis().empty());
}

}  // namespace
}  // namespace lumora
