#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <stop_token>
#include <string>
#include <vector>

#include "client_instance.hpp"
#include "messaging/outbox_worker.hpp"
#include "support/eventually.hpp"
#include "support/service_login.hpp"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using testing::ClientInstance;
using testing::eventually;
using testing::within_a_minute;

// Two contacts signed in to the service, the service's chat between them open.
class BurstDelivery : public ::testing::Test {
  protected:
    BurstDelivery() {
        alice_.storage()->upsert_contact(contact(bob_.key(), "Bob"));
        bob_.storage()->upsert_contact(contact(alice_.key(), "Alice"));
        EXPECT_TRUE(eventually([&] { return alice_.connected() && bob_.connected(); }));
        send("hello");
        EXPECT_TRUE(eventually([&] { return texts_bob_has().size() == 1; }));
    }

    static Contact contact(const std::string& key, const std::string& nickname) {
        Contact contact;
        contact.public_key = key;
        contact.nickname = nickname;
        return contact;
    }
    std::int64_t send(const std::string& text) {
        return alice_.result("send_message", {{"recipientPk", bob_.key()}, {"text", text}})
            .get<std::int64_t>();
    }
    // Alice's texts in Bob's chat, in the order he shows them.
    std::vector<std::string> texts_bob_has() {
        std::vector<std::string> texts;
        for (const StoredMessage& message : bob_.chat_with(alice_.key()))
            if (message.sender_key == alice_.key())
                texts.push_back(message.plaintext.value_or(""));
        return texts;
    }
    // The service's path of posts into Alice's chat with Bob.
    std::string chat_messages_path() {
        auto storage = alice_.storage();
        return "/api/v1/chats/" +
               storage->chat_service_id(storage->get_or_create_direct_chat(bob_.key())).value() +
               "/messages";
    }
    std::size_t posts_of_messages() {
        std::size_t posts = 0;
        for (const auto& entry : service_.journal())
            posts += entry.method == "POST" && entry.target.ends_with("/messages") ? 1 : 0;
        return posts;
    }

    devserver::DevServer service_{testing::quiet_service_options()};
    ClientInstance alice_{service_, "alice"};
    ClientInstance bob_{service_, "bob"};
};

// Texts sent faster than the service answers are posted side by side unless
// something orders them, and the peer shows them in the order they came.
TEST_F(BurstDelivery, TextsSentInABurstArriveOnceEachInTheOrderSent) {
    constexpr int total = 400;
    std::vector<std::string> sent{"hello"};
    std::vector<std::int64_t> ids;
    for (int i = 0; i < total; ++i) {
        sent.push_back("burst " + std::to_string(i));
        ids.push_back(send(sent.back()));
    }
    ASSERT_TRUE(within_a_minute([&] { return texts_bob_has().size() >= sent.size(); }));
    EXPECT_EQ(texts_bob_has(), sent);
    ASSERT_TRUE(eventually(
        [&] { return alice_.storage()->get_message(ids.back()).value().status == "sent"; }));
    for (const std::int64_t id : ids)
        EXPECT_EQ(alice_.storage()->get_message(id).value().status, "sent") << id;
    EXPECT_TRUE(alice_.storage()->list_outbox("queued", 10).empty());
    EXPECT_TRUE(alice_.storage()->list_outbox("sending", 10).empty());
    EXPECT_EQ(posts_of_messages(), sent.size());
}

// A passing failure of one post holds the texts behind it back: they wait with
// it and go after it, instead of reaching the peer before it.
TEST_F(BurstDelivery, TextsBehindAFailedPostWaitForItAndKeepTheirOrder) {
    service_.script_next("POST", chat_messages_path(),
                         devserver::ScriptedAnswer{.status = 503, .body = "down"});
    const std::size_t posts_before = posts_of_messages();
    std::vector<std::int64_t> ids;
    for (const char* text : {"one", "two", "three", "four"})
        ids.push_back(send(text));

    ASSERT_TRUE(eventually([&] {
        auto storage = alice_.storage();
        return storage->list_outbox("queued", 10).size() == ids.size();
    }));
    // Only the first was posted; the others were not tried and keep their count.
    EXPECT_EQ(posts_of_messages(), posts_before + 1);
    for (const OutboxItem& row : alice_.storage()->list_outbox("queued", 10)) {
        EXPECT_EQ(row.attempts, row.msg_id == ids.front() ? 1 : 0) << row.msg_id;
        EXPECT_EQ(row.next_retry_at, alice_.clock().unix_now() + 2) << row.msg_id;
    }
    EXPECT_EQ(texts_bob_has(), std::vector<std::string>{"hello"});

    alice_.clock().advance(2s);
    run_outbox_pass(alice_.app_handle());
    ASSERT_TRUE(eventually([&] { return texts_bob_has().size() == 5; }));
    EXPECT_EQ(texts_bob_has(), (std::vector<std::string>{"hello", "one", "two", "three", "four"}));
    ASSERT_TRUE(eventually(
        [&] { return alice_.storage()->get_message(ids.back()).value().status == "sent"; }));
}

// A text waiting in its lane behind a post under way is not posted once it was
// cancelled, nor with its old words once it was edited.
TEST_F(BurstDelivery, ATextWaitingBehindAPostIsSentAsItStandsWhenItsTurnComes) {
    // The first post's answer is slow (and stands in for the service: it relays nothing).
    service_.script_next("POST", chat_messages_path(),
                         devserver::ScriptedAnswer{.body = R"({"id":"m-1"})", .delay = 500ms});
    const std::size_t posts_before = posts_of_messages();
    const std::int64_t first = send("one");
    const std::int64_t cancelled = send("two");
    const std::int64_t edited = send("three");
    alice_.result("cancel_outbox", {{"msgId", cancelled}});
    const std::int64_t chat = alice_.storage()->get_message(edited).value().chat_id;
    alice_.result("edit_message_cmd",
                  {{"msgId", edited}, {"chatId", chat}, {"newText", "three, edited"}});

    ASSERT_TRUE(eventually([&] { return texts_bob_has().size() == 2; }));
    // An edit keeps its message's time, so Bob may show it anywhere in that second.
    std::vector<std::string> received = texts_bob_has();
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, (std::vector<std::string>{"hello", "three, edited"}));
    EXPECT_EQ(posts_of_messages(), posts_before + 2);
    ASSERT_TRUE(eventually([&] {
        auto storage = alice_.storage();
        return storage->get_message(cancelled).value().status == "failed" &&
               storage->get_message(first).value().status == "sent";
    }));
    EXPECT_TRUE(alice_.storage()->unsent_outbox_for_message(cancelled).empty());
}

// Texts written while the connection was down leave with it once it is back,
// all of them: the worker's passes follow each other as their deliveries end,
// instead of one pass of rows every 2 s.
TEST_F(BurstDelivery, ABacklogLongerThanAPassLeavesWithTheConnection) {
    service_.close_websockets(alice_.key());
    ASSERT_TRUE(eventually([&] { return !alice_.events("server-disconnected").empty(); }));
    ASSERT_TRUE(alice_.clock().wait_for_pending(1));
    std::vector<std::string> sent{"hello"};
    for (int i = 0; i < 60; ++i) {
        sent.push_back("written offline " + std::to_string(i));
        send(sent.back());
    }
    ASSERT_EQ(alice_.storage()->list_outbox("queued", 100).size(), 60u);

    alice_.clock().advance(10s);
    ASSERT_TRUE(eventually([&] { return alice_.connected(); }));
    std::stop_source stop;
    run_outbox_passes(alice_.app_handle(), stop.get_token(), 10s);
    ASSERT_TRUE(within_a_minute([&] { return texts_bob_has().size() >= sent.size(); }));
    EXPECT_EQ(texts_bob_has(), sent);
    EXPECT_TRUE(alice_.storage()->list_outbox("queued", 10).empty());
}

}  // namespace
}  // namespace lumora
