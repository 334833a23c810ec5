#include <gtest/gtest.h>

#include <string>

#include "storage_fixture.hpp"

namespace lumora {
namespace {

using DraftQueries = testing::StorageTest;

TEST_F(DraftQueries, KeepTheTextAsTypedPerChatAndAnEmptyTextRemovesIt) {
    const auto one = storage_.get_or_create_direct_chat("a");
    const auto two = storage_.get_or_create_group_chat("g", "group");
    EXPECT_EQ(storage_.draft(one), "");
    EXPECT_TRUE(storage_.set_draft(one, "  недописанное \n"));
    EXPECT_TRUE(storage_.set_draft(two, "второй"));
    EXPECT_TRUE(storage_.set_draft(one, "  заменённое \n"));
    EXPECT_EQ(storage_.draft(one), "  заменённое \n");
    EXPECT_EQ(storage_.draft(two), "второй");
    EXPECT_EQ(integer("SELECT count(*) FROM drafts"), 2);

    EXPECT_TRUE(storage_.set_draft(one, ""));
    EXPECT_EQ(storage_.draft(one), "");
    EXPECT_EQ(integer("SELECT count(*) FROM drafts"), 1);
}

TEST_F(DraftQueries, AreRefusedForAChatThatDoesNotExist) {
    EXPECT_FALSE(storage_.set_draft(41, "никуда"));
    EXPECT_EQ(integer("SELECT count(*) FROM drafts"), 0);
    EXPECT_TRUE(storage_.set_draft(41, ""));
}

TEST_F(DraftQueries, GoWithTheirChatWhicheverWayItIsDeleted) {
    const auto direct = storage_.get_or_create_direct_chat("a");
    const auto group = storage_.get_or_create_group_chat("g", "group");
    const auto kept = storage_.get_or_create_direct_chat("b");
    insert_message(direct, "a", 10, "hello");
    for (auto chat : {direct, group, kept})
        ASSERT_TRUE(storage_.set_draft(chat, "draft"));

    storage_.delete_chat(direct);
    storage_.delete_group("g");
    EXPECT_EQ(integer("SELECT count(*) FROM drafts"), 1);
    EXPECT_EQ(storage_.draft(kept), "draft");
    // A chat created later under a freed id starts without the old draft.
    execute("INSERT INTO chats (id, chat_type, peer_key, created_at) VALUES (" +
            std::to_string(direct) + ", 'direct', 'c', 1)");
    EXPECT_EQ(storage_.draft(direct), "");
}

TEST_F(DraftQueries, AllAreRemovedAtOnceAndNothingElse) {
    const auto one = storage_.get_or_create_direct_chat("a");
    ASSERT_TRUE(storage_.set_draft(one, "draft"));
    storage_.set_remembered_email("me@example.org");
    storage_.remove_all_drafts();
    EXPECT_EQ(storage_.draft(one), "");
    EXPECT_EQ(integer("SELECT count(*) FROM chats"), 1);
    EXPECT_EQ(storage_.remembered_email(), "me@example.org");
}

TEST_F(DraftQueries, TheRememberedEmailIsAbsentUntilStoredAndMayBeEmpty) {
    EXPECT_EQ(storage_.remembered_email(), std::nullopt);
    storage_.set_remembered_email("");
    EXPECT_EQ(storage_.remembered_email(), "");
    storage_.set_remembered_email("me@example.org");
    EXPECT_EQ(storage_.remembered_email(), "me@example.org");
}

}  // namespace
}  // namespace lumora
