/*
 * Runs the peer message handler against incoming texts sealed by Bob and checks when an automatic
 * reply follows and what it leaves behind. Three inputs decide the outcome: the status setting,
 * the stored away and do-not-disturb texts, and a log of recent replies in the app state, which
 * tests clear when a case must not be affected by the one before. Time moves only when a test
 * advances the fixture's sleeper. The last test also installs a server client, to follow a reply
 * to the HTTP service.
 */
#include "messaging/auto_reply.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "peer_message_fixture.hpp"
#include "server/server_client.hpp"
#include "support/eventually.hpp"
#include "support/scripted_http_server.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using testing::bob;
using testing::key_of;

// The automatic reply as the peer message handler sends it.
class AutoReplies : public testing::PeerMessageTest {
  protected:
    // The automatic replies, oldest first.
    std::vector<StoredMessage> own_replies() {
        std::vector<StoredMessage> replies;
        // These tests send nothing by hand, so a message under the user's own key can only be an
        // automatic reply.
        for (const auto& message : messages())
            if (message.sender_key == own_key())
                replies.push_back(message);
        // Sorting by id puts the latest reply last, which is what the callers read through back().
        std::sort(replies.begin(), replies.end(),
                  [](const auto& a, const auto& b) { return a.id < b.id; });
        return replies;
    }
};

TEST_F(AutoReplies, AwayAndDoNotDisturbAnswerOncePerTenMinutes) {
    struct Case {
        std::string status;
        std::optional<std::string> stored_text;
        std::optional<std::string> reply;
    };
    // A case without a stored text leaves the setting unwritten, so the dnd case expects the
    // built-in wording. The online and busy cases store "x" as the away text, to show that a text
    // being present is not enough to cause a reply.
    const std::vector<Case> cases{{"away", "back soon", "back soon"},
                                  {"dnd", std::nullopt, "Не беспокоить — отвечу позже."},
                                  {"away", "", ""},
                                  {"online", "x", std::nullopt},
                                  {"busy", "x", std::nullopt}};
    for (const auto& c : cases) {
        storage()->set_setting("status", c.status);
        if (c.stored_text)
            storage()->set_setting(c.status == "dnd" ? "dnd_message" : "away_message",
                                   *c.stored_text);
        // Every case writes from the same Bob with no time passing, so without this the first
        // reply would silence the later cases.
        app()->app_state().auto_reply_log.lock()->clear();
        const std::size_t before = own_replies().size();
        receive(sealed(testing::bytes_of("ping " + c.status)));
        const auto after = own_replies();
        if (!c.reply) {
            EXPECT_EQ(after.size(), before) << c.status;
            continue;
        }
        // Asserted rather than expected, because back() below needs at least one reply.
        ASSERT_EQ(after.size(), before + 1) << c.status;
        EXPECT_EQ(after.back().content, *c.reply);
        EXPECT_EQ(after.back().status, "sent");
        EXPECT_EQ(storage()->list_chats().at(0).last_message, "Вы: " + *c.reply);
    }

    storage()->set_setting("status", "away");
    app()->app_state().auto_reply_log.lock()->clear();
    const auto replies = [&] { return own_replies().size(); };
    const std::size_t start = replies();
    receive(sealed(testing::bytes_of("a")));
    // The window is closed at exactly 600 seconds and open at 601: "a" is answered at 0, "b" at
    // 600 is not, "c" at 601 is. Since "c" gets its answer, the unanswered "b" did not start a new
    // window.
    sleeper_->advance(std::chrono::seconds(600));
    receive(sealed(testing::bytes_of("b")));
    EXPECT_EQ(replies(), start + 1);
    sleeper_->advance(std::chrono::seconds(1));
    receive(sealed(testing::bytes_of("c")));
    EXPECT_EQ(replies(), start + 2);

    // Hidden from Bob: never an answer.
    storage()->set_setting("stealth_list", "other," + key_of(bob));
    // An hour is well past the window, so only the stealth list can explain the silence.
    sleeper_->advance(std::chrono::hours(1));
    receive(sealed(testing::bytes_of("d")));
    EXPECT_EQ(replies(), start + 2);
}

// Two absent users: an automatic reply the program can recognise is not answered.
TEST_F(AutoReplies, AnAutomaticReplyIsNotAnsweredWithAnother) {
    struct Case {
        std::string received;
        bool answered;
    };
    // Both built-in texts and both stored texts are recognised, whichever status is set now. The
    // whole text has to match: the built-in away text with a few words added is answered.
    const std::vector<Case> cases{
        {"Я отошёл — отвечу позже.", false},        {"Не беспокоить — отвечу позже.", false},
        {"в отпуске до понедельника", false},       {"занят", false},
        {"Я отошёл — отвечу позже. Или нет", true}, {"привет", true}};
    storage()->set_setting("status", "away");
    storage()->set_setting("away_message", "в отпуске до понедельника");
    storage()->set_setting("dnd_message", "занят");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.received);
        app()->app_state().auto_reply_log.lock()->clear();
        const std::size_t before = own_replies().size();
        const std::size_t received = messages().size();
        receive(sealed(testing::bytes_of(c.received)));
        // The received text is kept as it came, answered or not.
        EXPECT_EQ(messages().size(), received + 1 + (c.answered ? 1 : 0));
        EXPECT_EQ(own_replies().size(), before + (c.answered ? 1 : 0));
    }
}

TEST_F(AutoReplies, TheAutomaticReplyIsPostedSealedForThePeerOutsideTheOutbox) {
    testing::ScriptedHttpServer service;
    ServerClientOptions options;
    options.rest_base = service.base();
    // Nothing is expected to listen on this port, which keeps the WebSocket down while REST calls
    // reach the scripted service.
    options.websocket_url = "ws://127.0.0.1:1/ws";
    options.timeout = std::chrono::seconds(5);
    auto client = std::make_shared<ServerClient>(options);
    client->set_session("token-1", own_key());
    // With the chat already known, the post is the only request the service sees.
    client->remember_direct_chat(key_of(bob), "chat-b");
    // The WebSocket is down: the reply does not wait for it.
    *app()->app_state().server_client.lock() = client;
    service.answer_next("201 Created", "{}");
    storage()->set_setting("status", "dnd");
    storage()->set_setting("dnd_message", "занят");

    receive(sealed(testing::bytes_of("hi")));
    // The post may be made after receive() returns, so the test waits for it.
    ASSERT_TRUE(testing::eventually([&] { return service.requests().size() == 1; }));
    const auto request = service.requests()[0];
    EXPECT_EQ(request.target, "/api/v1/chats/chat-b/messages");
    const json posted = json::parse(request.body);
    EXPECT_EQ(posted["type"], "text");
    // Opening the content with Bob's key shows that it was sealed for him and did not leave as
    // plain text.
    const auto opened =
        decrypt_message(bob, envelope_from_json_text(posted["content"].get<std::string>()));
    EXPECT_EQ(std::string(opened.begin(), opened.end()), "занят");
    ASSERT_EQ(own_replies().size(), 1u);
    EXPECT_EQ(own_replies()[0].content, "занят");
    // A reply that had gone through the outbox would have left a row in one of these states.
    for (const std::string status : {"queued", "sending", "sent"})
        EXPECT_TRUE(storage()->list_outbox(status, 10).empty()) << status;
}

}  // namespace
}  // namespace lumora
