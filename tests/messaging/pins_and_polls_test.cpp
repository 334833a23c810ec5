/*
 * Runs two complete clients against a development service and checks that pins and polls made by
 * one show up correctly at the other. The fixture first takes both through a contact request and
 * one message, so each test starts with a chat and a message that both sides hold. Each client
 * numbers its chats and rows for itself; the service's ids are what link the two copies. Effects
 * on the other side arrive in their own time, so they are waited for before they are read.
 */
#include <gtest/gtest.h>

#include <string>

#include "client_instance.hpp"
#include "support/eventually.hpp"
#include "support/service_login.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using testing::ClientInstance;
using testing::count_from;
using testing::eventually;

// Two contacts with one message from Alice in both of their chats.
class PinsAndPolls : public ::testing::Test {
  protected:
    // The steps depend on each other, and each wait lets the next one work: Bob can accept only a
    // request that has arrived, and Alice writes once she knows him as a contact. The checks are
    // EXPECT because ASSERT returns from the function, which a constructor does not allow; after a
    // failed step the rest still runs.
    PinsAndPolls() {
        EXPECT_TRUE(eventually([&] { return alice.connected() && bob.connected(); }));
        alice.result("send_contact_request", {{"recipientPk", bob.key()}});
        EXPECT_TRUE(eventually([&] { return !bob.storage()->list_incoming_requests().empty(); }));
        bob.result("accept_contact_request", {{"publicKey", alice.key()}, {"nickname", "Alice"}});
        EXPECT_TRUE(
            eventually([&] { return alice.storage()->is_known_unblocked_contact(bob.key()); }));
        sent = alice.result("send_message", {{"recipientPk", bob.key()}, {"text", "встреча в 5"}})
                   .get<std::int64_t>();
        EXPECT_TRUE(
            eventually([&] { return count_from(bob.chat_with(alice.key()), alice.key()) == 1; }));
        // The tests read Alice's service ids without waiting, so her message has to be through to
        // the service before setup ends.
        EXPECT_TRUE(eventually(
            [&] { return alice.storage()->get_message(sent).value().status == "sent"; }));
        // Both lookups are dereferenced unchecked, which relies on the waits above having seen the
        // message on each side.
        alice_chat = *alice.storage()->find_direct_chat(bob.key());
        bob_chat = *bob.storage()->find_direct_chat(alice.key());
        received = bob.chat_with(alice.key()).at(0).id;
        // The service's names of a received message are kept just after the message.
        EXPECT_TRUE(eventually(
            [&] { return bob.storage()->message_service_id(received, "message").has_value(); }));
    }

    // Members are built in this order and destroyed in reverse, so the service is up before the
    // clients that are given it and outlives them.
    devserver::DevServer service{testing::quiet_service_options()};
    ClientInstance alice{service, "alice"};
    ClientInstance bob{service, "bob"};
    // The same message under two numbers: Alice's row id and Bob's row id. They must not be
    // swapped, since each means something only in its own client's storage.
    std::int64_t sent = 0;
    std::int64_t received = 0;
    std::int64_t alice_chat = 0;
    std::int64_t bob_chat = 0;
};

TEST_F(PinsAndPolls, BothSidesKnowTheServiceNamesOfTheirChatAndMessage) {
    const auto alice_service_chat = alice.storage()->chat_service_id(alice_chat);
    // Two missing ids would compare equal on the next line, so the test first makes sure that
    // there is one.
    ASSERT_TRUE(alice_service_chat);
    EXPECT_EQ(bob.storage()->chat_service_id(bob_chat), alice_service_chat);
    const auto posted = alice.storage()->message_service_id(sent, "message");
    ASSERT_TRUE(posted);
    EXPECT_EQ(bob.storage()->message_service_id(received, "message"), posted);
    EXPECT_EQ(alice.result("get_pinnable_messages", {{"chatId", alice_chat}}), json::array({sent}));
    EXPECT_EQ(bob.result("get_pinnable_messages", {{"chatId", bob_chat}}), json::array({received}));
}

TEST_F(PinsAndPolls, APinReachesThePeersBarWithItsOwnCopyOfTheMessage) {
    EXPECT_EQ(alice.result("server_pin_message", {{"chatId", alice_chat}, {"msgId", sent}}),
              nullptr);
    ASSERT_TRUE(eventually([&] { return bob.events("pin-update").size() == 1; }));
    // Both ids are Bob's own, not those Alice sent with the command: the service's names have been
    // turned back into his chat and his row.
    EXPECT_EQ(bob.events("pin-update").at(0), (json{{"chat_id", bob_chat},
                                                    {"pinned", true},
                                                    {"message_id", received},
                                                    {"text", "встреча в 5"},
                                                    {"sender_key", alice.key()}}));
    // The one who pins gets the event too, with her own row id in it.
    ASSERT_TRUE(eventually([&] { return alice.events("pin-update").size() == 1; }));
    EXPECT_EQ(alice.events("pin-update").at(0).at("message_id"), sent);

    // Bob takes the pin away again from his side.
    EXPECT_EQ(bob.result("server_unpin_message", {{"chatId", bob_chat}}), nullptr);
    // Events add up, so the second one is the removal and the pin itself is still at index 0.
    ASSERT_TRUE(eventually([&] { return alice.events("pin-update").size() == 2; }));
    EXPECT_EQ(alice.events("pin-update").at(1).at("pinned"), false);
}

TEST_F(PinsAndPolls, APollIsSeenAndVotedOnByBothSides) {
    const json poll = alice.result("server_create_poll", {{"chatId", alice_chat},
                                                          {"question", "Куда?"},
                                                          {"options", {"в лес", "в поле"}},
                                                          {"isMultiple", false},
                                                          {"isAnonymous", false}});
    const std::string poll_id = poll.at("id").get<std::string>();
    // Finds Bob's copy through the service's poll id and reads it afresh on each call. It gives
    // nothing until the poll has arrived, which is what the wait below tests for.
    const auto bob_poll = [&]() -> std::optional<StoredMessage> {
        const auto id = bob.storage()->message_with_service_id(bob_chat, "poll", poll_id);
        return id ? bob.storage()->get_message(*id) : std::nullopt;
    };
    ASSERT_TRUE(eventually([&] { return bob_poll().has_value(); }));
    EXPECT_EQ(bob_poll()->content_type, "poll");
    EXPECT_EQ(bob_poll()->sender_key, alice.key());
    EXPECT_EQ(json::parse(*bob_poll()->plaintext).at("question"), "Куда?");

    const json voted =
        bob.result("server_vote_poll", {{"pollId", poll_id}, {"optionIndices", {1}}});
    // Options are counted from zero, so index 1 is the second one, "в поле".
    EXPECT_EQ(voted.at("my_votes"), json::array({1}));
    const auto alice_poll = *alice.storage()->message_with_service_id(alice_chat, "poll", poll_id);
    // Bob's vote reaches Alice as a change to the record stored in her poll's row, so the row is
    // read again on each try until the total is 1.
    ASSERT_TRUE(eventually([&] {
        const json record = json::parse(*alice.storage()->get_message(alice_poll)->plaintext);
        return record.at("total_votes") == 1;
    }));
    const json seen = json::parse(*alice.storage()->get_message(alice_poll)->plaintext);
    EXPECT_EQ(seen.at("options").at(1).at("vote_count"), 1);
    // Alice's copy keeps her own choices: none.
    EXPECT_EQ(seen.at("my_votes"), json::array());
    // The greeting and the poll make two. The vote changed the poll's row and added no message.
    EXPECT_EQ(count_from(alice.chat_with(bob.key()), alice.key()), 2u);
}

}  // namespace
}  // namespace lumora
