/*
 * Calls the chat, message, search and decryption commands as the user interface would, with JSON
 * arguments, and compares the JSON answer or error text with what storage and the tray then hold.
 * Each test first starts the app with an identity, without one, or with a profile only, then fills
 * storage directly and runs commands through result() or failure(). Storage errors are provoked
 * with refuse() or by changing the database by hand, to see that a failed command leaves no
 * partial change. The decryption tests use real key pairs, while the others get by with plain
 * strings as peer keys.
 */
#include <gtest/gtest.h>

#include "messaging/message_cipher.hpp"
#include "support/command_fixture.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using testing::CommandTestShell;
using testing::MessagingCommandTest;

// Storage takes any string as a peer key, so tests that encrypt nothing use this readable one; the
// decryption tests need peer_key() instead.
constexpr const char* peer = "peer-key";

class ChatCommands : public MessagingCommandTest {
  protected:
    // Search hits carry the message id under "msg_id" instead of "id", hence the parameter. A
    // record without the key throws and fails the test.
    std::vector<std::int64_t> ids(const json& records, const char* key = "id") {
        std::vector<std::int64_t> found;
        for (const auto& record : records)
            found.push_back(record.at(key).get<std::int64_t>());
        return found;
    }
    std::string status_of(std::int64_t message_id) {
        return storage()->get_message(message_id).value().status;
    }
    // Throws for a chat that is not listed, because returning 0 would make a lost chat look like
    // one that has been read.
    std::int64_t unread_of(std::int64_t chat_id) {
        for (const auto& chat : storage()->list_chats()) {
            if (chat.id == chat_id)
                return chat.unread_count;
        }
        throw std::runtime_error("no chat");
    }
};

// The times are seconds since 1970, so 1000 is long past and 4'000'000'000 lies in 2096. The chat
// without messages is expected between the two although its last message time is null, so a
// missing time must not be sorted as zero, which would put it last.
TEST_F(ChatCommands, ChatsComeMostRecentFirstWithTheirGroupNames) {
    start_with_identity();
    const std::int64_t old_direct = storage()->get_or_create_direct_chat("old");
    store_message(old_direct, "old", "long ago", 1000);
    const std::int64_t group = storage()->get_or_create_group_chat("g-1", "Друзья");
    store_message(group, own_key(), "later", 4'000'000'000);
    const std::int64_t quiet = storage()->get_or_create_direct_chat("quiet");

    const json chats = result("get_chats");
    EXPECT_EQ(ids(chats), (std::vector<std::int64_t>{group, quiet, old_direct}));
    EXPECT_EQ(chats[0]["chat_type"], "group");
    EXPECT_EQ(chats[0]["group_name"], "Друзья");
    EXPECT_EQ(chats[0]["last_message"], "later");
    EXPECT_EQ(chats[1]["peer_key"], "quiet");
    EXPECT_EQ(chats[1]["last_message_time"], nullptr);
}

TEST_F(ChatCommands, MessagesAreTheNewestPageOldestFirst) {
    start_with_identity();
    const std::int64_t chat = storage()->get_or_create_direct_chat(peer);
    const std::int64_t other = storage()->get_or_create_direct_chat("other");
    // Time 25 falls among the times of the chat under test, so this message would turn up in a
    // page that was not limited to its chat.
    store_message(other, "other", "elsewhere", 25);
    std::vector<std::int64_t> m;
    for (std::int64_t time : {10, 20, 30, 40})
        m.push_back(store_message(chat, peer, "at " + std::to_string(time), time));

    struct Case {
        json args;
        std::vector<std::int64_t> expected;
    };
    // The limit counts from the newest message, then the page is turned oldest first: limit 2 of
    // 10, 20, 30, 40 gives 30, 40. "before" is exclusive, so 30 leaves 10 and 20, and null counts
    // as absent. A limit of -1 means no limit, 0 gives nothing, and an unknown chat gives an empty
    // page, not an error.
    const Case cases[] = {
        {{{"chatId", chat}, {"limit", 2}}, {m[2], m[3]}},
        {{{"chatId", chat}, {"limit", 2}, {"before", nullptr}}, {m[2], m[3]}},
        {{{"chatId", chat}, {"limit", 10}, {"before", 30}}, {m[0], m[1]}},
        {{{"chatId", chat}, {"limit", 1}, {"before", 30}}, {m[1]}},
        {{{"chatId", chat}, {"limit", 10}, {"before", 10}}, {}},
        {{{"chatId", chat}, {"limit", -1}}, m},
        {{{"chatId", chat}, {"limit", 0}}, {}},
        {{{"chatId", 999}, {"limit", 10}}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(result("get_messages", c.args)), c.expected) << c.args;

    // A deleted message keeps its place and still counts towards the limit; only its content is
    // blanked. Dropping it from the page would return m[2] here.
    storage()->soft_delete_message(m[3]);
    const json last = result("get_messages", {{"chatId", chat}, {"limit", 1}}).at(0);
    EXPECT_EQ(last["id"], m[3]);
    EXPECT_EQ(last["is_deleted"], true);
    EXPECT_EQ(last["content"], "");

    // "limit" is required, while "before" and "beforeId" may be left out but are refused when they
    // have the wrong type.
    EXPECT_TRUE(failure("get_messages", {{"chatId", chat}}).starts_with("invalid args `limit`"));
    EXPECT_TRUE(failure("get_messages", {{"chatId", chat}, {"limit", 1}, {"before", "x"}})
                    .starts_with("invalid args `before`"));
    EXPECT_TRUE(
        failure("get_messages", {{"chatId", chat}, {"limit", 1}, {"before", 30}, {"beforeId", "x"}})
            .starts_with("invalid args `beforeId`"));
}

// Timestamps are whole seconds: paging back a page at a time by the oldest
// message's second and id reaches every message of a busy second once.
TEST_F(ChatCommands, OlderPagesWithTheOldestIdReachEveryMessageOfASecond) {
    start_with_identity();
    const std::int64_t chat = storage()->get_or_create_direct_chat(peer);
    std::vector<std::int64_t> stored;
    for (std::int64_t time : {10, 20, 20, 20, 30})
        stored.push_back(store_message(chat, peer, "at " + std::to_string(time), time));

    // With times 10, 20, 20, 20, 30 and a limit of 2, the pages hold the fourth and fifth
    // messages, then the second and third, then the first, then nothing, which ends the loop. Two
    // of the page borders fall inside second 20, where the id has to decide.
    std::vector<std::int64_t> reached;
    json page = result("get_messages", {{"chatId", chat}, {"limit", 2}});
    while (!page.empty()) {
        const auto ids_of_page = ids(page);
        // Each page is older than those already collected but ordered oldest first itself, so it
        // goes in front as a block.
        reached.insert(reached.begin(), ids_of_page.begin(), ids_of_page.end());
        // The first record of a page is its oldest, so its time and id together form the cursor
        // for the next one.
        page = result("get_messages", {{"chatId", chat},
                                       {"limit", 2},
                                       {"before", page.at(0)["timestamp"]},
                                       {"beforeId", page.at(0)["id"]}});
    }
    EXPECT_EQ(reached, stored);
    // By the second alone, as before: the second's older messages are left out.
    EXPECT_EQ(ids(result("get_messages", {{"chatId", chat}, {"limit", 10}, {"before", 20}})),
              std::vector<std::int64_t>{stored[0]});
}

TEST_F(ChatCommands, MarkReadMarksWhatTheUserReceivedAndShowsTheRemainingTotal) {
    start_with_identity();
    const std::int64_t chat = storage()->get_or_create_direct_chat(peer);
    const std::int64_t received = store_message(chat, peer, "hi", 10, "delivered");
    const std::int64_t own = store_message(chat, own_key(), "hello", 11, "sent");
    const std::int64_t other = storage()->get_or_create_direct_chat("other");
    const std::int64_t elsewhere = store_message(other, "other", "yo", 12, "delivered");
    // Storing a message does not raise the unread counter, so the counters are set by hand; they
    // need not match the number of messages.
    for (int i = 0; i < 2; ++i)
        storage()->bump_unread(chat);
    for (int i = 0; i < 3; ++i)
        storage()->bump_unread(other);

    EXPECT_EQ(result("mark_read", {{"chatId", chat}}), nullptr);
    EXPECT_EQ(status_of(received), "read");
    EXPECT_EQ(status_of(own), "sent");
    EXPECT_EQ(status_of(elsewhere), "delivered");
    EXPECT_EQ(unread_of(chat), 0);
    EXPECT_EQ(unread_of(other), 3);

    EXPECT_EQ(result("mark_read", {{"chatId", 12345}}), nullptr) << "an unknown chat is no error";
    EXPECT_EQ(result("mark_read", {{"chatId", other}}), nullptr);
    // One entry per call, each showing the total over all chats after that call. Marking the
    // unknown chat changes nothing but still refreshes the tray, so the 3 appears twice; reading
    // the last unread chat brings back the plain icon.
    EXPECT_EQ(shell_->tray_updates(), (std::vector<CommandTestShell::TrayState>{
                                          {TrayIcon::badge, "Lumora — 3 непрочитанных"},
                                          {TrayIcon::badge, "Lumora — 3 непрочитанных"},
                                          {TrayIcon::plain, "Lumora Messenger"},
                                      }));
}

TEST_F(ChatCommands, MarkReadFailuresLeaveTheTrayAlone) {
    start_without_identity();
    const std::int64_t chat = storage()->get_or_create_direct_chat(peer);
    storage()->bump_unread(chat);
    // The identity is needed to tell received messages from the user's own, and its absence has to
    // be noticed before the counter is reset.
    EXPECT_EQ(failure("mark_read", {{"chatId", chat}}), "No identity");
    EXPECT_EQ(unread_of(chat), 1);
    EXPECT_TRUE(shell_->tray_updates().empty());
}

TEST_F(ChatCommands, MarkReadAnswersTheStorageErrorWithoutTouchingTheTray) {
    start_with_identity();
    const std::int64_t chat = storage()->get_or_create_direct_chat(peer);
    store_message(chat, peer, "hi", 10, "delivered");
    storage()->bump_unread(chat);
    // Only updates of the messages table are refused. The counter lives in chats and could still
    // be written, so finding it at 1 shows that the two changes stand or fall together.
    refuse("UPDATE", "messages", "database is read-only");
    EXPECT_EQ(failure("mark_read", {{"chatId", chat}}), "database is read-only");
    EXPECT_EQ(unread_of(chat), 1);
    EXPECT_TRUE(shell_->tray_updates().empty());
}

TEST_F(ChatCommands, AnUnreadableTotalShowsNothingUnread) {
    start_with_identity();
    const std::int64_t chat = storage()->get_or_create_direct_chat(peer);
    // It takes two such chats: a single counter of 9223372036854775807 still fits in 64 bits, and
    // only adding the second one overflows.
    storage()->get_or_create_direct_chat("a");
    storage()->get_or_create_direct_chat("b");
    // Their sum overflows, so the total cannot be read.
    storage()->database().execute(
        "UPDATE chats SET unread_count = 9223372036854775807 WHERE peer_key IN ('a', 'b')");
    // The marking itself succeeded, so the command answers as usual and the tray falls back to the
    // look it has when nothing is unread.
    EXPECT_EQ(result("mark_read", {{"chatId", chat}}), nullptr);
    EXPECT_EQ(shell_->tray_updates(),
              (std::vector<CommandTestShell::TrayState>{{TrayIcon::plain, "Lumora Messenger"}}));
}

TEST_F(ChatCommands, DeletingAChatDropsItsUnsentOutboxRowsButNoOtherChats) {
    start_with_identity();
    const std::int64_t chat = storage()->get_or_create_direct_chat(peer);
    const std::int64_t queued = store_message(chat, own_key(), "queued", 10);
    const std::int64_t delivered = store_message(chat, own_key(), "delivered", 11);
    storage()->enqueue_outbox("direct", peer, queued, "{}", "text", start_time);
    // This row is marked as sent below, so the chat has one finished and one waiting delivery when
    // it is deleted.
    const std::int64_t sent_row =
        storage()->enqueue_outbox("direct", peer, delivered, "{}", "text", start_time);
    storage()->mark_outbox_sent(sent_row);
    // The reaction hangs on a message of the chat and has to disappear with it.
    storage()->add_reaction(queued, peer, "👍");
    const std::int64_t other = storage()->get_or_create_direct_chat("other");
    const std::int64_t kept = store_message(other, own_key(), "kept", 12);
    storage()->enqueue_outbox("direct", "other", kept, "{}", "text", start_time);

    EXPECT_EQ(result("delete_chat", {{"chatId", chat}}), nullptr);
    EXPECT_EQ(ids(result("get_chats")), std::vector<std::int64_t>{other});
    EXPECT_FALSE(storage()->get_message(queued));
    EXPECT_EQ(result("get_reactions", {{"chatId", chat}}), json::array());
    // A queued row left behind would still be posted for a message that no longer exists, while
    // the other chat's row must survive.
    const auto queued_rows = storage()->list_outbox("queued", 10);
    ASSERT_EQ(queued_rows.size(), 1u);
    EXPECT_EQ(queued_rows[0].msg_id, kept);
    EXPECT_EQ(storage()->list_outbox("sent", 10).size(), 1u) << "a delivered row stays listed";
}

TEST_F(ChatCommands, DeletingAChatIsAllOrNothing) {
    start_with_identity();
    const std::int64_t chat = storage()->get_or_create_direct_chat(peer);
    const std::int64_t queued = store_message(chat, own_key(), "queued", 10);
    storage()->enqueue_outbox("direct", peer, queued, "{}", "text", start_time);
    // The refusal hits only the chat's own row, so whatever the command has already removed from
    // messages or the outbox must be rolled back.
    refuse("DELETE", "chats", "locked");
    EXPECT_EQ(failure("delete_chat", {{"chatId", chat}}), "locked");
    EXPECT_TRUE(storage()->get_message(queued));
    EXPECT_EQ(storage()->list_outbox("queued", 10).size(), 1u);
}

TEST_F(ChatCommands, SearchSkipsQueriesShorterThanTwoBytesOnceTrimmed) {
    start_with_identity();
    const std::int64_t chat = storage()->get_or_create_direct_chat(peer);
    const std::int64_t plain = store_message(chat, peer, "a cat", 10);
    const std::int64_t cyrillic = store_message(chat, peer, "жук", 11);
    const std::int64_t percent = store_message(chat, peer, "50% off", 12);
    const std::int64_t underscore = store_message(chat, peer, "snake_case", 13);
    const std::int64_t lookalike = store_message(chat, peer, "snakeXcase 50 off", 14);

    struct Case {
        const char* query;
        std::vector<std::int64_t> expected;
    };
    // The minimum is two bytes, not two characters: "ж" takes two bytes in UTF-8 and is searched,
    // "a" is not. Percent and underscore stand for themselves: as wildcards, "0%" would also find
    // "snakeXcase 50 off" and "e_c" would match its "eXc". Letter case is ignored for "CAT".
    const Case cases[] = {
        {"a", {}},         {"  a  ", {}},         {"%", {}},
        {"_", {}},         {"ж", {cyrillic}},     {"CAT", {plain}},
        {"0%", {percent}}, {"e_c", {underscore}}, {" cat", {plain}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(result("search_messages", {{"query", c.query}}), "msg_id"), c.expected)
            << c.query;

    // Hits come newest first, so a limit of 1 keeps the message stored at time 14. A null limit is
    // accepted like a missing one.
    EXPECT_EQ(ids(result("search_messages", {{"query", "ca"}, {"limit", 1}}), "msg_id"),
              std::vector<std::int64_t>{lookalike});
    EXPECT_EQ(ids(result("search_messages", {{"query", "ca"}, {"limit", nullptr}}), "msg_id"),
              (std::vector<std::int64_t>{lookalike, underscore, plain}));
    const json hit = result("search_messages", {{"query", "жу"}}).at(0);
    EXPECT_EQ(hit["chat_type"], "direct");
    EXPECT_EQ(hit["peer_key"], peer);
    EXPECT_EQ(hit["plaintext"], "жук");
}

TEST_F(ChatCommands, ShortQueriesDoNotReachStorage) {
    start_with_identity();
    // With the table gone, any query that reaches storage fails. The one-letter query still
    // answers with an empty list, and the two-letter query shows that the error would have
    // surfaced.
    storage()->database().execute("DROP TABLE message_reactions; DROP TABLE messages");
    EXPECT_EQ(result("search_messages", {{"query", " x "}}), json::array());
    EXPECT_EQ(failure("search_messages", {{"query", "xy"}}), "no such table: messages");
}

// Builds envelopes as either side would, from fixed seeds, so that each test chooses who sealed a
// text and for whom.
class DecryptMessageText : public ChatCommands {
  protected:
    static std::string sealed(std::string_view sender_seed, const std::string& recipient,
                              std::span<const std::uint8_t> text) {
        const auto sender_secret = testing::secret_key_from_seed(sender_seed);
        return envelope_to_json_text(encrypt_message(sender_secret, recipient, text));
    }
    // Sealed by the peer (RFC 8032's second seed) for the given key.
    static std::string sealed_by_peer(const std::string& recipient,
                                      std::span<const std::uint8_t> text) {
        return sealed(testing::seed_two, recipient, text);
    }
    static std::string peer_key() {
        return testing::identity_from_seed(testing::seed_two).public_key_base58();
    }
};

TEST_F(DecryptMessageText, OpensWhatThePeerSealedForTheUser) {
    start_with_identity();
    const std::string text = "Привет, мир";
    const json answer =
        result("decrypt_message_text",
               {{"encryptedJson", sealed_by_peer(own_key(), testing::bytes_of(text))}});
    EXPECT_EQ(answer, text);
}

TEST_F(DecryptMessageText, Failures) {
    start_with_identity();
    // What the user sent is sealed for the peer, not for the user.
    const std::string sent_by_user = sealed(testing::seed_one, peer_key(), testing::bytes_of("hi"));
    // 0xC3 opens a two-byte sequence, but 0x28 cannot continue it, so the error names byte 2,
    // where the sequence starts. The envelope itself is sound and opens; the text fails only
    // afterwards.
    const std::uint8_t bad_utf8[] = {'o', 'k', 0xC3, 0x28};

    struct Case {
        std::string envelope;
        std::string expected;
    };
    const Case cases[] = {
        {sent_by_user, "Decryption failed — wrong key or tampered message"},
        {sealed_by_peer(own_key(), bad_utf8), "invalid UTF-8 sequence at byte 2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure("decrypt_message_text", {{"encryptedJson", c.envelope}}), c.expected);

    // The expected text is taken from the envelope reader itself, so the command has to pass the
    // reader's error on unchanged and this test need not repeat its wording.
    for (const char* malformed : {"", "{", "[1]", "{\"version\":1}"}) {
        std::string reader_text;
        try {
            envelope_from_json_text(malformed);
        } catch (const Error& error) {
            reader_text = error.what();
        }
        // An empty text means the reader accepted the input, and there would be no error to
        // compare with.
        ASSERT_FALSE(reader_text.empty()) << malformed;
        EXPECT_EQ(failure("decrypt_message_text", {{"encryptedJson", malformed}}), reader_text);
    }
}

// The envelope is one the user could open, so the missing key pair is the only reason left to
// fail.
TEST_F(DecryptMessageText, NeedsTheKeyPair) {
    start_with_profile_only(Profile{"me", own_key()});
    EXPECT_EQ(failure("decrypt_message_text",
                      {{"encryptedJson", sealed_by_peer(own_key(), testing::bytes_of("x"))}}),
              "No keypair");
}

}  // namespace
}  // namespace lumora
