/*
 * Checks the two-way tie between local rows and the ids a service gives them: one id per chat, and
 * one id per kind for a message. Each test starts on the fixture's fresh database, binds ids
 * through storage_ and reads them back from both ends, because a rebinding has to change both
 * answers together. Where rows must be gone or never written, the table itself is counted, since a
 * lookup alone would not show a leftover row.
 */
#include <gtest/gtest.h>

#include "common/error.hpp"
#include "storage_fixture.hpp"

namespace lumora {
namespace {

using ServiceIdQueries = testing::StorageTest;

TEST_F(ServiceIdQueries, ChatAndServiceIdNameEachOtherOnce) {
    const auto first = storage_.get_or_create_direct_chat("peer-a");
    const auto second = storage_.get_or_create_direct_chat("peer-b");
    // An unbound chat and an id that no chat holds both answer nullopt instead of throwing.
    EXPECT_EQ(storage_.chat_service_id(first), std::nullopt);
    EXPECT_EQ(storage_.chat_with_service_id("c1"), std::nullopt);

    storage_.set_chat_service_id(first, "c1");
    EXPECT_EQ(storage_.chat_service_id(first), "c1");
    EXPECT_EQ(storage_.chat_with_service_id("c1"), first);

    // The chat's new id replaces its old one; the old one names nothing any more.
    storage_.set_chat_service_id(first, "c2");
    EXPECT_EQ(storage_.chat_service_id(first), "c2");
    EXPECT_EQ(storage_.chat_with_service_id("c1"), std::nullopt);

    // A service id moves to the chat it was bound to last.
    storage_.set_chat_service_id(second, "c2");
    EXPECT_EQ(storage_.chat_with_service_id("c2"), second);
    // Losing c2 leaves the first chat with no id at all; its earlier c1 does not come back.
    EXPECT_EQ(storage_.chat_service_id(first), std::nullopt);
}

TEST_F(ServiceIdQueries, MessageIdsAreKeptPerChatAndKind) {
    const auto chat = storage_.get_or_create_direct_chat("peer");
    const auto other_chat = storage_.get_or_create_direct_chat("other");
    const auto posted = insert_message(chat, "me", 10, "hello");
    const auto poll = insert_message(chat, "me", 11, "{}", "poll");
    const auto unposted = insert_message(chat, "me", 12, "offline");
    const auto elsewhere = insert_message(other_chat, "me", 13, "hi");

    // The same m7 is bound three times without a clash: twice in one chat under different kinds,
    // and once in another chat under a kind already used. An id is therefore unique only within
    // its chat and kind.
    storage_.set_message_service_id(posted, "message", "m7");
    storage_.set_message_service_id(poll, "poll", "m7");
    storage_.set_message_service_id(elsewhere, "message", "m7");

    EXPECT_EQ(storage_.message_service_id(posted, "message"), "m7");
    EXPECT_EQ(storage_.message_service_id(posted, "poll"), std::nullopt);
    EXPECT_EQ(storage_.message_service_id(unposted, "message"), std::nullopt);
    EXPECT_EQ(storage_.message_with_service_id(chat, "message", "m7"), posted);
    EXPECT_EQ(storage_.message_with_service_id(chat, "poll", "m7"), poll);
    EXPECT_EQ(storage_.message_with_service_id(other_chat, "message", "m7"), elsewhere);
    EXPECT_EQ(storage_.message_with_service_id(chat, "message", "m8"), std::nullopt);
    // The poll shares the chat and the message elsewhere shares the kind, yet neither is listed;
    // the unposted message has no id to be listed by.
    EXPECT_EQ(storage_.messages_with_service_id(chat, "message"),
              std::vector<std::int64_t>{posted});

    // Binding the id to another message of the chat moves it there.
    storage_.set_message_service_id(unposted, "message", "m7");
    EXPECT_EQ(storage_.message_with_service_id(chat, "message", "m7"), unposted);
    EXPECT_EQ(storage_.message_service_id(posted, "message"), std::nullopt);
}

TEST_F(ServiceIdQueries, AnUnknownMessageGetsNoServiceId) {
    // The fresh database holds no message 999, so the binding must throw and must not leave a row
    // behind.
    EXPECT_THROW(storage_.set_message_service_id(999, "message", "m1"), Error);
    EXPECT_EQ(integer("SELECT count(*) FROM message_service_ids"), 0);
}

TEST_F(ServiceIdQueries, DeletingAChatForgetsItsServiceIds) {
    const auto chat = storage_.get_or_create_direct_chat("peer");
    const auto message = insert_message(chat, "me", 10, "hello");
    storage_.set_chat_service_id(chat, "c1");
    storage_.set_message_service_id(message, "message", "m1");

    storage_.delete_chat(chat);
    EXPECT_EQ(storage_.chat_with_service_id("c1"), std::nullopt);
    EXPECT_EQ(integer("SELECT count(*) FROM message_service_ids"), 0);
    // A new chat with the peer can take the id again.
    const auto again = storage_.get_or_create_direct_chat("peer");
    storage_.set_chat_service_id(again, "c1");
    EXPECT_EQ(storage_.chat_with_service_id("c1"), again);
}

TEST_F(ServiceIdQueries, ARecordIsReplacedWithoutAnEditMark) {
    const auto chat = storage_.get_or_create_direct_chat("peer");
    // The record is passed twice because plaintext and content are stored separately; left out,
    // content would be the helper's default "envelope". The replacement has to reach both columns.
    const auto poll = insert_message(chat, "me", 10, R"({"id":"p1"})", "poll", R"({"id":"p1"})");
    storage_.replace_message_record(poll, R"({"id":"p1","total_votes":1})");
    const auto stored = storage_.get_message(poll);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->content, R"({"id":"p1","total_votes":1})");
    EXPECT_EQ(stored->plaintext, R"({"id":"p1","total_votes":1})");
    // Replacing a record, here to add a vote count, must not make the message look edited.
    EXPECT_EQ(stored->edited_at, std::nullopt);
}

}  // namespace
}  // namespace lumora
