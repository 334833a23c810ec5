/*
 * Tests the controls that let other tests steer the development server: scripted answers, the
 * request journal, refused handshakes, pushed frames, scheduled messages and a clock moved by
 * hand. Most tests act on the server object directly and watch the effect through HTTP requests or
 * a TestSocket; the last one uses the control routes over HTTP. Tests that need other limits or
 * intervals change the options first and build their own server, as options are passed in at
 * construction.
 */
#include <gtest/gtest.h>

#include "support/http_client.hpp"
#include "support/test_account.hpp"

namespace lumora::testing {
namespace {

using devserver::DevServer;
using devserver::ScriptedAnswer;
using nlohmann::json;

class ControlTest : public ::testing::Test {
  protected:
    HttpResult ask_challenge() {
        return post_json(server.rest_base(), "/api/v1/auth/challenge",
                         {{"public_key", alice.public_key}});
    }

    DevServer server{test_server_options()};
    TestIdentity alice;
};

// Scripted answers queue up for one method and path. Two are queued here, so the third request is
// the first to reach the real handler, which answers with a string where the script gave the
// number 7.
TEST_F(ControlTest, ScriptedFailureAnswersTheNextRequestOnlyInTheGivenOrder) {
    server.script_next("POST", "/api/v1/auth/challenge", ScriptedAnswer{503, "down"});
    server.script_next("POST", "/api/v1/auth/challenge", ScriptedAnswer{200, "{\"challenge\":7}"});
    // Another route is not affected.
    EXPECT_EQ(get(server.rest_base(), "/api/v1/me/sessions").status, 401);

    const HttpResult first = ask_challenge();
    EXPECT_EQ(first.status, 503);
    EXPECT_EQ(first.body, "down");
    EXPECT_EQ(ask_challenge().json(), (json{{"challenge", 7}}));
    const HttpResult real = ask_challenge();
    EXPECT_EQ(real.status, 200);
    EXPECT_TRUE(real.json().at("challenge").is_string());
}

// The client has to see a transport error and fewer than the 1000 bytes of the body, not a short
// but complete answer. The request after it is served normally again.
TEST_F(ControlTest, ScriptedCloseMidAnswerBreaksTheTransfer) {
    ScriptedAnswer answer{200, std::string(1000, 'x')};
    answer.close_mid_answer = true;
    server.script_next("POST", "/api/v1/auth/challenge", answer);
    const HttpResult cut = ask_challenge();
    EXPECT_FALSE(cut.transport_error.empty());
    EXPECT_LT(cut.body.size(), 1000u);
    EXPECT_EQ(ask_challenge().status, 200);
}

TEST_F(ControlTest, JournalKeepsRawTargetsHeadersAndBodies) {
    const std::string token = log_in(server, alice);
    // Drops the login's own requests, so that the indices below start at the two calls made here.
    server.clear_journal();
    get(server.rest_base(), "/api/v1/users/a%2Fb?q=x+y", token);
    post_json(server.rest_base(), "/api/v1/contacts", {{"contact_pk", "k"}}, token);

    const auto journal = server.journal();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].method, "GET");
    // The target stays as sent: %2F is not decoded to a slash and the plus sign is not turned into
    // a space.
    EXPECT_EQ(journal[0].target, "/api/v1/users/a%2Fb?q=x+y");
    EXPECT_TRUE(journal[0].body.empty());
    const auto has_header = [](const devserver::JournalEntry& entry, const std::string& name,
                               const std::string& value) {
        // Names and values are compared exactly, so the journal has to keep the spelling of the
        // header names as well.
        for (const auto& [key, text] : entry.headers) {
            if (key == name && text == value)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(has_header(journal[0], "Authorization", "Bearer " + token));
    EXPECT_EQ(journal[1].target, "/api/v1/contacts");
    EXPECT_EQ(json::parse(journal[1].body), (json{{"contact_pk", "k"}}));
    EXPECT_TRUE(has_header(journal[1], "Content-Type", "application/json"));
}

TEST(Journal, IsNotKeptWhenNoOneReadsIt) {
    auto options = test_server_options();
    options.keep_journal = false;
    DevServer server{options};
    TestIdentity alice;
    log_in(server, alice);
    EXPECT_TRUE(server.journal().empty());
}

// Two bounds hold at once, on the number of entries and on the sum of their body sizes, and the
// oldest entries go first when either is passed.
TEST(Journal, KeepsTheNewestRequestsWithinItsBounds) {
    auto options = test_server_options();
    options.journal_entries = 3;
    options.journal_body_bytes = 1000;
    DevServer server{options};
    // The bodies need not be valid JSON: the answers are ignored, and only what the journal kept
    // is compared.
    const auto journal_after = [&](const std::vector<std::string>& bodies) {
        server.clear_journal();
        for (const std::string& body : bodies)
            perform(HttpCall{"POST", server.rest_base() + "/api/v1/auth/challenge", body});
        std::vector<std::string> kept;
        for (const auto& entry : server.journal())
            kept.push_back(entry.body);
        return kept;
    };
    using Bodies = std::vector<std::string>;
    // Four entries against a bound of three: the first is dropped.
    EXPECT_EQ(journal_after({"1", "2", "3", "4"}), (Bodies{"2", "3", "4"}));
    const std::string half(500, 'h');
    // The first two bodies are 501 bytes each, 1002 together and so over 1000. Dropping the oldest
    // leaves 501, and the last body makes it 502.
    EXPECT_EQ(journal_after({"a" + half, "b" + half, "c"}), (Bodies{"b" + half, "c"}));
    // A body over the whole bound is not kept at all.
    EXPECT_EQ(journal_after({"1", std::string(1001, 'x')}), Bodies{});
}

TEST_F(ControlTest, RefusesTheNextHandshakeOnly) {
    const std::string token = log_in(server, alice);
    // Applies to one handshake, so the second socket opens with the same token that was just
    // turned away.
    server.refuse_next_websocket(503);
    TestSocket refused(server.port(), "/ws?token=" + token);
    EXPECT_FALSE(refused.open());
    EXPECT_EQ(refused.refused_status(), 503u);
    TestSocket accepted(server.port(), "/ws?token=" + token);
    EXPECT_TRUE(accepted.open());
}

TEST_F(ControlTest, PushesFramesToAUserAndClosesItsSockets) {
    const std::string token = log_in(server, alice);
    TestSocket socket(server.port(), "/ws?token=" + token);
    // Pushes go to the sockets of a user, so the connection has to be registered first or there
    // would be nobody to receive them.
    ASSERT_TRUE(wait_for_connections(server, 1));
    EXPECT_EQ(server.connections().at(0).user_pk, alice.public_key);

    server.push_text(alice.public_key, "not json at all");
    // The length is given because the text starts with a zero byte, which would otherwise end it
    // at once.
    server.push_binary(alice.public_key, std::string("\x00\x01", 2));
    server.push_ping(alice.public_key, "beat");
    server.push_text(alice.public_key, "after the ping");
    const auto text = socket.next_frame();
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->text);
    EXPECT_EQ(text->data, "not json at all");
    const auto binary = socket.next_frame();
    ASSERT_TRUE(binary.has_value());
    EXPECT_FALSE(binary->text);
    EXPECT_EQ(binary->data, std::string("\x00\x01", 2));
    // The ping was pushed before this text, so once the text has been read the ping has arrived
    // too, and the next check needs no waiting.
    EXPECT_EQ(socket.next_text(), "after the ping");
    EXPECT_EQ(socket.pings(), std::deque<std::string>{"beat"});

    server.close_websockets(alice.public_key);
    EXPECT_TRUE(socket.wait_closed());
    // The server's own count has to return to zero as well, not just the client's end of the
    // socket.
    EXPECT_TRUE(wait_for_connections(server, 0));
}

TEST_F(ControlTest, ScheduledMessageIsPostedWhenTheClockReachesIt) {
    TestIdentity bob;
    const std::string alice_token = log_in(server, alice);
    const std::string bob_token = log_in(server, bob);
    const std::string chat_id = post_json(server.rest_base(), "/api/v1/chats/direct",
                                          {{"peer_pk", bob.public_key}}, alice_token)
                                    .json()
                                    .at("id")
                                    .get<std::string>();
    // Due 60 seconds from the server's present time, which the two steps of 59 and 1 below reach
    // exactly.
    const std::string id =
        server.schedule_message({chat_id, alice.public_key, "later", "text", server.now() + 60});
    // An unknown chat is refused when the message is scheduled, not later when it falls due.
    EXPECT_THROW(server.schedule_message({"nowhere", alice.public_key, "x", "text", 0}),
                 std::invalid_argument);

    const std::string listing_path = "/api/v1/chats/" + chat_id + "/scheduled";
    // Read with Bob's token although Alice is the sender: the listing belongs to the chat, not to
    // the author.
    const json listed = get(server.rest_base(), listing_path, bob_token).json();
    ASSERT_EQ(listed.at("data").size(), 1u);
    EXPECT_EQ(listed.at("data").at(0).at("id"), id);

    TestSocket bob_socket(server.port(), "/ws?token=" + bob_token);
    // One second short of the due time, the message is still listed.
    server.advance_clock(std::chrono::seconds(59));
    EXPECT_EQ(get(server.rest_base(), listing_path, bob_token).json().at("data").size(), 1u);
    // The due second itself counts: at exactly 60 the message is posted, with Alice as its sender,
    // and leaves the listing.
    server.advance_clock(std::chrono::seconds(1));
    const auto message = next_event(bob_socket, "message");
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->at("content"), "later");
    EXPECT_EQ(message->at("sender_pk"), alice.public_key);
    EXPECT_EQ(get(server.rest_base(), listing_path, bob_token).json(),
              (json{{"data", json::array()}}));
}

TEST_F(ControlTest, MessagesDueTogetherArriveInTheOrderTheyWereDue) {
    TestIdentity bob;
    const std::string alice_token = log_in(server, alice);
    const std::string bob_token = log_in(server, bob);
    const std::string chat_id = post_json(server.rest_base(), "/api/v1/chats/direct",
                                          {{"peer_pk", bob.public_key}}, alice_token)
                                    .json()
                                    .at("id")
                                    .get<std::string>();
    // Scheduled out of order on purpose, with delays of 90, 30 and 60 seconds, so that the order
    // of insertion differs from the order of due times. The first element is written as a
    // std::pair to give the braced list its type.
    for (const auto& [content, delay] : {std::pair{"third", 90}, {"first", 30}, {"second", 60}}) {
        server.schedule_message({chat_id, alice.public_key, content, "text", server.now() + delay});
    }
    // A single step makes all three due at once, so the order has to come from their due times and
    // not from separate clock steps.
    server.advance_clock(std::chrono::seconds(90));
    // Connected only after the messages were posted, so they also have to be kept for a member who
    // was away.
    TestSocket bob_socket(server.port(), "/ws?token=" + bob_token);
    for (const char* expected : {"first", "second", "third"}) {
        const auto message = next_event(bob_socket, "message");
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(message->at("content"), expected);
    }
}

TEST(KeepAlive, JsonAndProtocolPingsGoOutOnTheInterval) {
    auto options = test_server_options();
    // Long enough that a loaded machine still answers one ping before the next is
    // due (a socket that has not is dropped).
    options.ping_interval = std::chrono::milliseconds(250);
    DevServer server{options};
    TestIdentity alice;
    TestSocket socket(server.port(), "/ws?token=" + log_in(server, alice));
    // Two rounds show that the ping repeats and is not just a greeting sent on connecting.
    for (int round = 0; round < 2; ++round) {
        const auto text = socket.next_text();
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(nlohmann::json::parse(*text),
                  (nlohmann::json{{"type", "ping"}, {"payload", nlohmann::json::object()}}));
    }
    // Each round sends the protocol ping after the JSON one, so the first has arrived.
    EXPECT_FALSE(socket.pings().empty());
}

TEST(ControlOverHttp, IsServedOnlyWhenAskedFor) {
    // With the default options of the tests the control routes answer like any unknown address.
    DevServer closed{test_server_options()};
    EXPECT_EQ(get(closed.rest_base(), "/_control/journal").status, 404);

    auto options = test_server_options();
    options.http_control = true;
    DevServer open{options};
    const HttpResult advanced =
        post_json(open.rest_base(), "/_control/clock/advance", {{"seconds", 30}});
    ASSERT_EQ(advanced.status, 200) << advanced.body;
    // Dereferencing clock_start relies on test_server_options() having set it. The route and the
    // server object have to report the same moved clock.
    EXPECT_EQ(advanced.json().at("now"), *options.clock_start + 30);
    EXPECT_EQ(open.now(), *options.clock_start + 30);

    ASSERT_EQ(
        post_json(
            open.rest_base(), "/_control/script",
            {{"method", "GET"}, {"path", "/api/v1/me/sessions"}, {"status", 500}, {"body", "{}"}})
            .status,
        200);
    // No token is sent, so the real handler would answer 401; the 500 shows that the script set
    // over HTTP took effect.
    EXPECT_EQ(get(open.rest_base(), "/api/v1/me/sessions").status, 500);
    // Control requests stay out of the journal.
    const json journal = get(open.rest_base(), "/_control/journal").json();
    // Four requests reached this server, three of them control requests. The remaining one was
    // answered from a script and is journalled all the same.
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal.at(0).at("target"), "/api/v1/me/sessions");
}

}  // namespace
}  // namespace lumora::testing
