// The WebSocket connection chain against the devserver, in virtual time.
#include "server/connection_chain.hpp"

#include <gtest/gtest.h>

#include "common/error.hpp"
#include "common/log.hpp"
#include "support/log_capture.hpp"
#include "support/session_fixture.hpp"
#include "support/silent_websocket_peer.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::challenge_path;

class ConnectionChainTest : public ::testing::Test {
  protected:
    // Returns once the page has its event and the server counts the socket, so a test may push
    // frames straight away. A failed ASSERT in here ends this helper alone; the test is marked
    // failed but continues.
    void connect() {
        const auto answer = user_.app().call("server_connect");
        ASSERT_TRUE(answer.resolved) << answer.value;
        ASSERT_TRUE(user_.wait_for_event("server-connected"));
        ASSERT_TRUE(testing::eventually([&] { return server_.connections().size() == 1; }));
    }

    // Lets the next wait of the chain pass and returns how long it was.
    milliseconds pass_next_wait() {
        // The chain runs on its own, so its wait must be registered before time is moved, or there
        // would be nothing to advance to. Throws because ASSERT cannot be used in a function that
        // returns a value.
        if (!user_.app().sleeper->wait_for_pending(1))
            throw std::runtime_error("the chain never waited");
        return user_.app().sleeper->advance_to_next();
    }

    // A login posts one challenge, so the difference between two counts is the number of logins in
    // between.
    std::size_t challenge_count() const {
        return testing::requests_to(server_, challenge_path).size();
    }

    devserver::DevServer server_{testing::dev_server_options()};
    // Needs server_ for its construction and must therefore stay below it.
    testing::SessionUser user_{server_, {}};
};

TEST_F(ConnectionChainTest, FramesReachTheUiInArrivalOrder) {
    connect();
    const std::string me = user_.public_key();
    server_.push_text(me, R"({"type":"typing","payload":{"sender_pk":"A","is_typing":true}})");
    // The binary frame, the ping and the text that is no JSON raise no event and must not end the
    // connection either.
    server_.push_binary(me, "\x01\x02");
    server_.push_ping(me, "are you there");
    server_.push_text(me, "not json");
    server_.push_text(me, R"({"type":"org_task_deleted","payload":{"id":"t1"}})");
    // Sent last, so once its event is there the frames before it have been dealt with and the list
    // can be compared in full.
    server_.push_text(me, R"({"type":"presence","payload":{"user_pk":"B"}})");
    ASSERT_TRUE(user_.wait_for_event("contact-status"));

    const auto events = user_.events();
    // The connect event and three more, from six frames pushed.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].name, "server-connected");
    EXPECT_EQ(events[1].name, "typing");
    EXPECT_EQ(events[1].payload, (json{{"sender_pk", "A"}, {"is_typing", true}}));
    EXPECT_EQ(events[2].name, "org-task-update");
    // Here the page gets the whole frame with its type, whereas typing passes on the payload
    // alone.
    EXPECT_EQ(events[2].payload, (json{{"type", "org_task_deleted"}, {"payload", {{"id", "t1"}}}}));
    EXPECT_EQ(events[3].name, "contact-status");
    // The frame names just the user; the missing status becomes "offline" and the other two fields
    // become empty strings.
    EXPECT_EQ(events[3].payload,
              (json{{"pk", "B"}, {"status", "offline"}, {"status_text", ""}, {"avatar", ""}}));
    EXPECT_TRUE(user_.client()->ws_connected());
}

TEST_F(ConnectionChainTest, ADroppedConnectionLogsInAgainAfterTenSeconds) {
    testing::LogCapture logs({log::server()});
    connect();
    const std::string first_token = server_.connections()[0].token;
    // Taken before the drop, so that the login made by the chain itself can be told from the first
    // one.
    const std::size_t challenges = challenge_count();
    server_.close_websockets();
    ASSERT_TRUE(user_.wait_for_event("server-disconnected"));
    EXPECT_FALSE(user_.client()->ws_connected());
    EXPECT_EQ(user_.status()["connected"], false);
    // Frames have nowhere to go until the next connection.
    user_.client()->ws_send("typing", json{{"is_typing", true}});

    EXPECT_EQ(pass_next_wait(), seconds(10));
    // The 2 asks for the second event of this name; the first is the one from connect().
    ASSERT_TRUE(user_.wait_for_event("server-connected", 2));
    EXPECT_EQ(challenge_count(), challenges + 1);
    // Only the new connection, on the new session's token.
    ASSERT_TRUE(testing::eventually([&] {
        // One copy for both checks, so the size and the token belong to the same moment.
        const auto connections = server_.connections();
        return connections.size() == 1 && connections[0].token == user_.client()->token();
    }));
    EXPECT_NE(server_.connections()[0].token, first_token);
    // "server-authenticated" appears for the login the chain makes by itself, not for the one
    // asked for through server_connect.
    EXPECT_EQ(user_.event_names(),
              (std::vector<std::string>{"server-connected", "server-disconnected",
                                        "server-authenticated", "server-connected"}));
    EXPECT_EQ(logs.messages(log::server()->name()),
              (std::vector<std::string>{"Connecting server WS...", "Server WS connected",
                                        "Server WS disconnected — reconnecting in 10s",
                                        "Server re-auth OK", "Connecting server WS...",
                                        "Server WS connected"}));
}

TEST_F(ConnectionChainTest, FailedReloginsBackOffFromTenSecondsToAMinute) {
    connect();
    // Five scripted refusals for five logins; the sixth meets the devserver's own answer and
    // succeeds.
    for (int i = 0; i < 5; ++i) {
        server_.script_next("POST", challenge_path,
                            {.status = 502, .body = "", .content_type = "text/plain"});
    }
    server_.close_websockets();
    std::vector<milliseconds> waits;
    // This first wait follows the drop, before any login has failed.
    waits.push_back(pass_next_wait());
    for (std::size_t n = 1; n <= 5; ++n) {
        // The n-th "server-connecting" event marks the n-th failed login, which keeps the loop in
        // step with the chain before the next wait is let through.
        ASSERT_TRUE(user_.wait_for_event("server-connecting", n));
        waits.push_back(pass_next_wait());
    }
    ASSERT_TRUE(user_.wait_for_event("server-connected", 2));
    // 10 s after the drop, then 10, 20 and 40 s after the first three failures. Doubling again
    // would give 80, which is capped at 60, and the fifth failure stays there.
    EXPECT_EQ(waits, (std::vector<milliseconds>{seconds(10), seconds(10), seconds(20), seconds(40),
                                                seconds(60), seconds(60)}));

    // Announced are the waits after failed logins: five values for six waits, since the one after
    // the drop has no such event.
    std::vector<json> retries;
    for (const auto& event : user_.events()) {
        if (event.name == "server-connecting")
            retries.push_back(event.payload);
    }
    EXPECT_EQ(retries, (std::vector<json>{{{"retry_in", 10}},
                                          {{"retry_in", 20}},
                                          {{"retry_in", 40}},
                                          {{"retry_in", 60}},
                                          {{"retry_in", 60}}}));
    const auto names = user_.event_names();
    // The last two events are enough here, as those before them were checked through the waits and
    // payloads.
    EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()),
              (std::vector<std::string>{"server-authenticated", "server-connected"}));
}

TEST_F(ConnectionChainTest, ARefusedHandshakeWaitsFifteenSecondsWithoutEvents) {
    testing::LogCapture logs({log::server()});
    server_.refuse_next_websocket(503);
    // The command resolves although the handshake is refused, because the login over HTTP has
    // succeeded by itself.
    ASSERT_TRUE(user_.app().call("server_connect").resolved);
    ASSERT_TRUE(user_.app().sleeper->wait_for_pending(1));
    // The full list of waits asked for so far, so an additional or shorter one would show.
    EXPECT_EQ(user_.app().sleeper->requested(), (std::vector<milliseconds>{seconds(15)}));
    EXPECT_FALSE(user_.client()->ws_connected());
    EXPECT_TRUE(user_.events().empty());
    const auto messages = logs.messages(log::server()->name());
    ASSERT_EQ(messages.size(), 2u);
    // rfind with position 0 looks at the start of the text alone, which makes this a prefix check.
    // The reason in the middle of the record is left open.
    EXPECT_EQ(messages[1].rfind("Server WS connect failed: ", 0), 0u) << messages[1];
    EXPECT_NE(messages[1].find(" — retry in 15s"), std::string::npos) << messages[1];
    // The token never appears in a record.
    const std::string token = *user_.client()->token();
    for (const auto& message : messages)
        EXPECT_EQ(message.find(token), std::string::npos) << message;

    // The retry does not reuse the token at hand: the chain logs in once more before the next
    // handshake, which the count below shows.
    const std::size_t challenges = challenge_count();
    user_.app().sleeper->advance_to_next();
    ASSERT_TRUE(user_.wait_for_event("server-connected"));
    EXPECT_EQ(challenge_count(), challenges + 1);
    // No "server-disconnected" here, since the refused connection was never announced as
    // connected.
    EXPECT_EQ(user_.event_names(),
              (std::vector<std::string>{"server-authenticated", "server-connected"}));
}

TEST_F(ConnectionChainTest, AnOutsideStartReplacesTheLiveChain) {
    connect();
    const std::string first_token = server_.connections()[0].token;
    // Frames still queued for the old writer when it is replaced.
    for (int i = 0; i < 50; ++i)
        user_.client()->ws_send("typing", json{{"filler", std::string(64 * 1024, 'x')}});
    // 50 frames of 64 KiB are about 3 MB, so the second login replaces a chain that may still have
    // plenty to write. It must not wait for that to drain.
    ASSERT_TRUE(user_.app().call("server_connect").resolved);
    ASSERT_TRUE(user_.wait_for_event("server-connected", 2));
    ASSERT_TRUE(testing::eventually([&] {
        const auto connections = server_.connections();
        return connections.size() == 1 && connections[0].token != first_token;
    }));

    // Shows that the remaining connection also reads, not merely that it is open.
    server_.push_text(user_.public_key(), R"({"type":"read","payload":{"n":1}})");
    ASSERT_TRUE(user_.wait_for_event("read-receipt-server"));
    // The old connection's end is reported before the new one's start. Both logins came from
    // server_connect, so there is no "server-authenticated".
    EXPECT_EQ(user_.event_names(),
              (std::vector<std::string>{"server-connected", "server-disconnected",
                                        "server-connected", "read-receipt-server"}));
    // The old chain neither logs in again nor clears the new chain's flag.
    EXPECT_EQ(user_.app().sleeper->pending(), 0u);
    EXPECT_TRUE(user_.client()->ws_connected());
    EXPECT_EQ(user_.status()["connected"], true);
}

TEST(ConnectionChainHandlers, AFrameWhoseHandlerFailsIsLostAlone) {
    devserver::DevServer server(testing::dev_server_options());
    // The handlers are given to the user at construction, which is why this test builds its own
    // server and user instead of taking the fixture.
    FrameHandlers frames;
    // Stands in for a handler whose storage fails: the error must stay with this one frame and not
    // reach the loop that reads the socket.
    frames.add("contact_request", [](const std::shared_ptr<App>&, std::string_view, const json&) {
        throw Error("database is locked");
    });
    frames.add_pass_through("poll_update", PageEvent<RelayedFrame>{events::poll_update});
    testing::SessionUser user(server, {.nickname = "ann", .frames = std::move(frames)});
    ASSERT_TRUE(user.app().call("server_connect").resolved);
    ASSERT_TRUE(testing::eventually([&] { return server.connections().size() == 1; }));
    server.push_text(user.public_key(),
                     R"({"type":"contact_request","payload":{"from_pk":"C","nickname":"c"}})");
    server.push_text(user.public_key(), R"({"type":"poll_update","payload":{"n":2}})");
    // This frame was pushed second, so its event proves that the failing one is already past and
    // that the same connection went on reading.
    ASSERT_TRUE(user.wait_for_event("poll-update"));
    EXPECT_TRUE(user.client()->ws_connected());
    EXPECT_EQ(user.event_names(), (std::vector<std::string>{"server-connected", "poll-update"}));
}

TEST(ConnectionChainHandlers, AFrameNestedTooDeeplyIsDroppedAndTheNextArrives) {
    devserver::DevServer server(testing::dev_server_options());
    testing::SessionUser user(server, {.nickname = "ann"});
    ASSERT_TRUE(user.app().call("server_connect").resolved);
    ASSERT_TRUE(testing::eventually([&] { return server.connections().size() == 1; }));
    // 400 KB, far under the read limit, and far deeper than anything is copied.
    server.push_text(user.public_key(), R"({"type":"read","payload":)" + std::string(200'000, '[') +
                                            std::string(200'000, ']') + "}");
    // A small frame behind the large one: its event shows that the reader got through, and no wait
    // for an event that must not come is needed.
    server.push_text(user.public_key(), R"({"type":"read","payload":{"n":2}})");
    ASSERT_TRUE(user.wait_for_event("read-receipt-server"));
    EXPECT_TRUE(user.client()->ws_connected());
    // The payload with n 2 and a single receipt event show that the nested frame was not passed on
    // in some other form.
    EXPECT_EQ(user.events().back().payload, (json{{"n", 2}}));
    EXPECT_EQ(user.event_names(),
              (std::vector<std::string>{"server-connected", "read-receipt-server"}));
}

TEST(ConnectionChainHandlers, AnOverlongSenderKeyIsRefusedByItsLengthAndTheNextFrameArrives) {
    testing::LogCapture logs({log::lib()});
    devserver::DevServer server(testing::dev_server_options());
    testing::SessionUser user(server, {.nickname = "ann"});
    ASSERT_TRUE(user.app().call("server_connect").resolved);
    ASSERT_TRUE(testing::eventually([&] { return server.connections().size() == 1; }));
    // Decoding such a key before the length check held the connection for minutes;
    // the first one is not even base58, which one pass over its characters tells.
    for (const std::string& sender_pk :
         {"0" + std::string(79'999, '2'), std::string(80'000, '2')}) {
        // The envelope travels as JSON text inside the frame's content, so it is dumped once by
        // itself and again with the frame. Its other fields are mere filler, as the key is refused
        // before they matter.
        const json envelope{{"version", 1},    {"sender_pk", sender_pk}, {"ephemeral_pk", "E"},
                            {"nonce", "AAAA"}, {"ciphertext", "AAAA"},   {"signature", "AAAA"},
                            {"timestamp", 1}};
        const json frame{{"type", "message"},
                         {"payload", {{"sender_pk", "S"}, {"content", envelope.dump()}}}};
        server.push_text(user.public_key(), frame.dump());
    }
    server.push_text(user.public_key(), R"({"type":"read","payload":{"n":2}})");
    // Both envelopes were pushed earlier, so their records are in the log by the time this event
    // arrives.
    ASSERT_TRUE(user.wait_for_event("read-receipt-server"));
    std::vector<std::string> dropped;
    // Other records of this logger are passed over, so the test depends on the dropped envelopes
    // alone.
    for (const std::string& message : logs.messages(log::lib()->name())) {
        if (message.starts_with("Envelope dropped"))
            dropped.push_back(message);
    }
    // Both keys are 80,000 characters long. The first fails on '0', which base58 does not contain;
    // '2' is a valid digit, so the second gets as far as the length check.
    EXPECT_EQ(dropped,
              (std::vector<std::string>{
                  "Envelope dropped: provided string contained invalid character '0' at byte 0",
                  "Envelope dropped: Bad sender key length"}));
    EXPECT_EQ(user.event_names(),
              (std::vector<std::string>{"server-connected", "read-receipt-server"}));
}

TEST(ConnectionChainSilence, ASilentConnectionIsPingedDroppedAndReplaced) {
    devserver::DevServer server(testing::dev_server_options());
    testing::SilentWebSocketPeer silent;
    // Logins still go to the devserver while the WebSocket goes to the silent peer. The idle
    // timeout is short because it passes in real time: the test does not advance the sleeper
    // before the drop.
    testing::SessionUser user(server, {.nickname = "ann", .adjust_client = [&](auto& options) {
                                           options.websocket_url = silent.url();
                                           options.websocket_idle_timeout = milliseconds(200);
                                       }});
    ASSERT_TRUE(user.app().call("server_connect").resolved);
    ASSERT_TRUE(user.wait_for_event("server-connected"));
    // Nothing comes, not even the pong: the connection ends like a read error.
    ASSERT_TRUE(user.wait_for_event("server-disconnected"));
    EXPECT_FALSE(user.client()->ws_connected());

    ASSERT_TRUE(user.app().sleeper->wait_for_pending(1));
    // The ordinary wait after a dropped connection, so silence is treated like any other drop.
    EXPECT_EQ(user.app().sleeper->advance_to_next(), seconds(10));
    ASSERT_TRUE(user.wait_for_event("server-connected", 2));
    EXPECT_TRUE(testing::eventually([&] { return silent.connections() == 2; }));
    // The new connection falls silent too and goes the same way in its turn.
    const auto names = user.event_names();
    // At least four, not exactly four: the second drop may already have added events, so only the
    // beginning is compared.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
              (std::vector<std::string>{"server-connected", "server-disconnected",
                                        "server-authenticated", "server-connected"}));
}

TEST_F(ConnectionChainTest, AChainOfAnEndedSessionIsNotStarted) {
    connect();
    // Copied before the session is forgotten, as the client has no token to give afterwards.
    const std::string token = *user_.client()->token();
    user_.client()->forget_session();
    // The token no longer belongs to a session of the client, so the call must return without
    // starting a chain or disturbing the connection that is still up.
    start_connection_chain(user_.app().app, user_.client(), token);
    EXPECT_EQ(user_.event_names(), (std::vector<std::string>{"server-connected"}));
    EXPECT_TRUE(user_.client()->ws_connected());
}

// A session from elsewhere (the e-mail sign-in) leaves the client a token but no
// identity copy; after a drop it must still come back.
TEST_F(ConnectionChainTest, WithoutAnIdentityCopyTheChainStillComesBack) {
    struct Case {
        const char* name;
        bool account_is_the_devices;
        // How many challenges the reconnect adds: 1 when the chain logs in anew, 0 when it
        // connects with the token it has.
        std::size_t new_logins;
    };
    const Case cases[] = {
        // The device's identity is the account's: it logs in with it.
        {.name = "device identity", .account_is_the_devices = true, .new_logins = 1},
        // No identity for the account here: the session's token connects again.
        {.name = "token only", .account_is_the_devices = false, .new_logins = 0},
    };
    connect();
    const std::string token = *user_.client()->token();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Ends the chain started by connect(), so that the connection counted below is the one of
        // the other client.
        stop_connection_chain(*user_.app().app, *user_.client());
        // Takes over the options but no session and no identity, which is the state this test is
        // about.
        auto other = std::make_shared<ServerClient>(user_.client()->options());
        // The session must be set before the chain starts, because a chain whose token is not the
        // client's is not started. A freshly generated key stands for an account this device holds
        // no identity for.
        other->set_session(token, test.account_is_the_devices
                                      ? user_.public_key()
                                      : Identity::generate().public_key_base58());
        start_connection_chain(user_.app().app, other, token);
        ASSERT_TRUE(testing::eventually([&] { return other->ws_connected(); }));
        ASSERT_TRUE(testing::eventually([&] { return server_.connections().size() == 1; }));
        // Counted after the connection is up, so the difference below comes from the reconnect
        // alone.
        const std::size_t challenges = challenge_count();

        server_.close_websockets();
        ASSERT_TRUE(testing::eventually([&] { return !other->ws_connected(); }));
        // The wait after the drop is the same in both cases; what differs is whether a login
        // follows it.
        EXPECT_EQ(pass_next_wait(), seconds(10));
        ASSERT_TRUE(testing::eventually([&] { return other->ws_connected(); }));
        EXPECT_EQ(challenge_count(), challenges + test.new_logins);
        // Stopped within the loop, so this chain cannot reconnect during the next case and spoil
        // its counts.
        stop_connection_chain(*user_.app().app, *other);
    }
}

}  // namespace
}  // namespace lumora
