/*
 * Drives the chat calls of the storage and checks the result twice over: through the same public
 * calls, and with raw SQL where the stored rows themselves matter. Rows that the calls would not
 * produce, such as a NULL status or a negative unread count, are written with SQL first. Each test
 * counts on a database that starts without chats, since row counts and the first ids are asserted
 * from 1. A chat is found by peer key or group id, while a group's name lives in the settings and
 * its members in a table of their own, which is why deleting a chat and deleting a group are
 * tested apart.
 */
#include <gtest/gtest.h>

#include <functional>

#include "storage/database_error.hpp"
#include "storage_fixture.hpp"

namespace lumora {
namespace {

using ChatQueries = testing::StorageTest;

TEST_F(ChatQueries, DirectChatIsCreatedOnceAndFoundAgain) {
    // The window brackets the first call only. The creation time read further down has to fall
    // inside it, so the later calls for the same peer must leave that time alone.
    testing::NowWindow window;
    auto id = storage_.get_or_create_direct_chat("peer");
    window.close();
    EXPECT_EQ(storage_.get_or_create_direct_chat("peer"), id);
    EXPECT_NE(storage_.get_or_create_direct_chat("other"), id);
    EXPECT_EQ(integer("SELECT count(*) FROM chats WHERE peer_key = 'peer'"), 1);

    // Neither chat has a message, so both sort by creation, and the one made first is expected at
    // the back. The id check below confirms that the right chat was picked.
    auto chat = storage_.list_chats().back();
    EXPECT_EQ(chat.id, id);
    EXPECT_EQ(chat.chat_type, "direct");
    EXPECT_EQ(chat.peer_key, "peer");
    EXPECT_EQ(chat.group_id, std::nullopt);
    EXPECT_EQ(chat.unread_count, 0);
    EXPECT_EQ(chat.group_name, std::nullopt);
    EXPECT_TRUE(window.holds(chat.created_at));

    // A group whose id equals a peer key is a chat of its own.
    EXPECT_NE(storage_.get_or_create_group_chat("peer", "g"), id);
    // Asked again now that a group with the id "peer" exists: the lookup by peer key must not land
    // on the group's row.
    EXPECT_EQ(storage_.get_or_create_direct_chat("peer"), id);
}

TEST_F(ChatQueries, GroupChatIsCreatedOnceAndKeepsTheLatestName) {
    auto id = storage_.get_or_create_group_chat("g1", "Первое");
    // For a known group the call still writes: it returns the old id but replaces the name, so
    // "Первое" gives way to "Второе" in the setting group_name_g1. The list below takes its group
    // name from that setting.
    EXPECT_EQ(storage_.get_or_create_group_chat("g1", "Второе"), id);
    EXPECT_EQ(integer("SELECT count(*) FROM chats WHERE group_id = 'g1'"), 1);
    EXPECT_EQ(storage_.get_setting("group_name_g1"), "Второе");
    EXPECT_EQ(storage_.find_group_chat("g1"), id);
    // Looking up an unknown group does not create it; the list of exactly one chat below would
    // show a stray row.
    EXPECT_EQ(storage_.find_group_chat("g2"), std::nullopt);

    auto chats = storage_.list_chats();
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_EQ(chats[0].chat_type, "group");
    EXPECT_EQ(chats[0].peer_key, std::nullopt);
    EXPECT_EQ(chats[0].group_id, "g1");
    EXPECT_EQ(chats[0].group_name, "Второе");
}

TEST_F(ChatQueries, GroupNameIsNullWithoutItsSettingAndForDirectChats) {
    storage_.get_or_create_group_chat("g1", "name");
    // The name is kept outside the chats table, so this leaves a group chat in place with nothing
    // to take its name from.
    execute("DELETE FROM settings WHERE key = 'group_name_g1'");
    // A direct chat carrying a group id by accident still has no group name.
    execute(
        "INSERT INTO chats (chat_type, peer_key, group_id, created_at) VALUES "
        "('direct', 'p', 'g2', 1)");
    // Gives the stray group id a name that could be found. Without it the direct chat would come
    // out nameless anyway, and the check would prove nothing about the chat type.
    storage_.set_setting("group_name_g2", "not mine");
    for (const auto& chat : storage_.list_chats()) {
        SCOPED_TRACE(chat.id);
        EXPECT_EQ(chat.group_name, std::nullopt);
    }
}

TEST_F(ChatQueries, ListIsMostRecentFirstByLastMessageElseCreation) {
    // The sort keys come to 500, 400, 300, 600 and 200 for ids 1 to 5, which gives 4, 1, 2, 3, 5.
    // Sorting by creation alone would put chat 2 (400) before chat 1 (100), so the pair tells the
    // two rules apart.
    execute(
        "INSERT INTO chats (id, chat_type, peer_key, created_at, last_message, last_message_time)"
        " VALUES (1, 'direct', 'a', 100, 'x', 500),"
        "        (2, 'direct', 'b', 400, NULL, NULL),"  // new and empty: by its creation
        "        (3, 'direct', 'c', 50, 'y', 300),"
        "        (4, 'direct', 'd', 600, NULL, NULL),"
        "        (5, 'direct', 'e', 10, 'z', 200)");
    std::vector<std::int64_t> ids;
    for (const auto& chat : storage_.list_chats())
        ids.push_back(chat.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{4, 1, 2, 3, 5}));
}

TEST_F(ChatQueries, PeerKeyOfAChat) {
    auto direct = storage_.get_or_create_direct_chat("peer");
    auto group = storage_.get_or_create_group_chat("g", "n");
    EXPECT_EQ(storage_.chat_peer_key(direct), "peer");
    EXPECT_EQ(storage_.chat_peer_key(group), std::nullopt);
    // An unknown id gives the same empty answer as a group, so a caller cannot tell the two apart
    // by this call.
    EXPECT_EQ(storage_.chat_peer_key(999), std::nullopt);
}

TEST_F(ChatQueries, DeleteChatTakesMessagesAndReactionsAndLeavesTheRest) {
    auto chat = storage_.get_or_create_group_chat("g", "name");
    auto other = storage_.get_or_create_direct_chat("peer");
    auto first = insert_message(chat, "a", 10, "one");
    // A message that points at another one in the same chat: the delete has to remove both,
    // whatever the link between them.
    StoredMessage reply;
    reply.chat_id = chat;
    reply.sender_key = "b";
    reply.content = "c";
    reply.content_type = "text";
    reply.timestamp = 11;
    reply.status = "sent";
    reply.reply_to = first;
    auto answer = storage_.insert_message(reply, "two", "two");
    auto kept = insert_message(other, "peer", 12, "kept");
    // Two reactions sit on messages that go and one on a message that stays, so a delete that
    // ignores the chat, or forgets the reactions, leaves the wrong rows behind.
    storage_.add_reaction(first, "b", "👍");
    storage_.add_reaction(answer, "a", "❤");
    storage_.add_reaction(kept, "me", "👍");
    storage_.add_group_member("g", "a", "A", true);
    storage_.enqueue_outbox("direct", "b", answer, "{}", "text", 0);

    storage_.delete_chat(chat);

    EXPECT_EQ(integer("SELECT count(*) FROM chats"), 1);
    EXPECT_EQ(integer("SELECT count(*) FROM messages"), 1);
    // The id tells which reaction survived, and the count below that it is the only one.
    EXPECT_EQ(integer("SELECT message_id FROM message_reactions"), kept);
    EXPECT_EQ(integer("SELECT count(*) FROM message_reactions"), 1);
    // Members and name belong to the group and outlive its chat; delete_group is the call that
    // takes them. The outbox entry queued with the deleted answer's id stays as well.
    EXPECT_EQ(storage_.list_group_members("g").size(), 1u);
    EXPECT_EQ(storage_.get_setting("group_name_g"), "name");
    EXPECT_EQ(integer("SELECT count(*) FROM outbox"), 1);
    storage_.delete_chat(999);  // no such chat: no error
}

TEST_F(ChatQueries, DeleteGroupRemovesChatMembersAndName) {
    auto chat = storage_.get_or_create_group_chat("g", "name");
    auto message = insert_message(chat, "a", 10, "hi");
    storage_.add_reaction(message, "b", "👍");
    storage_.add_group_member("g", "a", "A", true);
    storage_.add_group_member("g", "b", "B", false);
    // The same member in a second group: the delete must go by group id, not by the member's key.
    storage_.add_group_member("other", "a", "A", false);

    storage_.delete_group("g");

    EXPECT_EQ(storage_.find_group_chat("g"), std::nullopt);
    EXPECT_EQ(integer("SELECT count(*) FROM messages"), 0);
    EXPECT_EQ(integer("SELECT count(*) FROM message_reactions"), 0);
    EXPECT_TRUE(storage_.list_group_members("g").empty());
    EXPECT_EQ(storage_.list_group_members("other").size(), 1u);
    EXPECT_EQ(storage_.get_setting("group_name_g"), std::nullopt);
}

TEST_F(ChatQueries, DeleteGroupWithoutItsChatStillRemovesMembersAndName) {
    auto chat = storage_.get_or_create_group_chat("g", "name");
    storage_.add_group_member("g", "a", "A", true);
    storage_.delete_chat(chat);
    // The chat row is already gone, so there is no chat id left to find. The call must not stop at
    // that, or the members and the name would stay behind with no chat to reach them from.
    storage_.delete_group("g");
    EXPECT_TRUE(storage_.list_group_members("g").empty());
    EXPECT_EQ(storage_.get_setting("group_name_g"), std::nullopt);
}

TEST_F(ChatQueries, AFailingDeleteLeavesTheChatWhole) {
    auto chat = storage_.get_or_create_group_chat("g", "name");
    auto message = insert_message(chat, "a", 10, "hi");
    storage_.add_reaction(message, "b", "👍");
    storage_.add_group_member("g", "a", "A", true);
    // The last statement fails: the reactions and messages deleted before it come back.
    execute(
        "CREATE TRIGGER keep_chats BEFORE DELETE ON chats "
        "BEGIN SELECT RAISE(ABORT, 'chat is kept'); END");
    // Both deletes run against the same rows one after the other. That works because a failed
    // delete must restore everything: if the first one lost a row, the checks after it would fail
    // before the second is tried.
    const std::function<void()> deletes[] = {[&] { storage_.delete_group("g"); },
                                             [&] { storage_.delete_chat(chat); }};
    for (const auto& remove : deletes) {
        // RAISE(ABORT) by itself undoes just the statement that failed. Rows removed by earlier
        // statements return only when those statements share a transaction that is rolled back, so
        // the counts below depend on one being wrapped around the whole delete.
        EXPECT_THROW(remove(), DatabaseError);
        EXPECT_EQ(integer("SELECT count(*) FROM messages"), 1);
        EXPECT_EQ(integer("SELECT count(*) FROM message_reactions"), 1);
        EXPECT_EQ(storage_.list_group_members("g").size(), 1u);
        EXPECT_EQ(storage_.get_setting("group_name_g"), "name");
    }
}

TEST_F(ChatQueries, MarkChatReadMarksOnlyReceivedMessages) {
    auto chat = storage_.get_or_create_direct_chat("peer");
    auto other = storage_.get_or_create_direct_chat("third");
    ASSERT_EQ(chat, 1);  // the rows below name the chats by id
    ASSERT_EQ(other, 2);
    execute(
        "INSERT INTO messages (chat_id, sender_key, content, timestamp, status) VALUES"
        " (1, 'peer', 'c', 1, 'delivered'),"
        " (1, 'peer', 'c', 2, NULL),"
        " (1, 'me', 'c', 3, 'sent'),"
        " (1, 'me', 'c', 4, 'failed'),"
        " (2, 'third', 'c', 5, 'delivered')");
    storage_.bump_unread(chat);
    storage_.bump_unread(chat);
    storage_.bump_unread(other);
    EXPECT_EQ(storage_.total_unread(), 3u);

    // The second argument is the reader's own key: messages with that sender are not received ones
    // and keep their status.
    storage_.mark_chat_read(chat, "me");

    // Only the first row changes. The second has no status to move on from, the next two are the
    // reader's own, and the last is in another chat. The coalesce is needed because group_concat
    // skips NULL, which would hide the second row and shorten the list.
    EXPECT_EQ(text("SELECT group_concat(coalesce(status, '<null>'), ',') FROM "
                   "(SELECT status FROM messages ORDER BY id)"),
              "read,<null>,sent,failed,delivered");
    EXPECT_EQ(integer("SELECT unread_count FROM chats WHERE id = 1"), 0);
    // Three bumps were made, two here and one in the other chat; the reset takes away the two and
    // leaves one.
    EXPECT_EQ(storage_.total_unread(), 1u);
}

TEST_F(ChatQueries, TotalUnreadSumsAndNeverGoesBelowZero) {
    EXPECT_EQ(storage_.total_unread(), 0u);
    storage_.get_or_create_direct_chat("a");
    storage_.get_or_create_direct_chat("b");
    execute("UPDATE chats SET unread_count = 4 WHERE id = 1");
    execute("UPDATE chats SET unread_count = 3 WHERE id = 2");
    EXPECT_EQ(storage_.total_unread(), 7u);
    // The sum is now 4 - 10 = -6 and must come out as 0. The limit applies to the total and not to
    // each chat, which would have given 4. In an unsigned total an unlimited -6 would show as a
    // huge number.
    execute("UPDATE chats SET unread_count = -10 WHERE id = 2");
    EXPECT_EQ(storage_.total_unread(), 0u);
}

TEST_F(ChatQueries, ReadReceiptMarksSentAndDeliveredOfThatPeersChat) {
    ASSERT_EQ(storage_.get_or_create_direct_chat("peer"), 1);
    ASSERT_EQ(storage_.get_or_create_direct_chat("third"), 2);
    execute(
        "INSERT INTO messages (chat_id, sender_key, content, timestamp, status) VALUES"
        " (1, 'me', 'c', 1, 'sent'),"
        " (1, 'me', 'c', 2, 'delivered'),"
        " (1, 'me', 'c', 3, 'failed'),"
        " (2, 'me', 'c', 4, 'sent')");
    // The opposite direction to mark_chat_read: here the user's own messages change, in the chat
    // with that peer. A failed message stays failed, and the row in the chat with "third" stays
    // sent. The second call names a peer without a chat and must change nothing and not throw.
    storage_.mark_read_by_peer("peer");
    storage_.mark_read_by_peer("nobody");
    EXPECT_EQ(
        text("SELECT group_concat(status, ',') FROM (SELECT status FROM messages ORDER BY id)"),
        "read,read,failed,sent");
}

}  // namespace
}  // namespace lumora
