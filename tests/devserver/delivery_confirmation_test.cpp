#include <gtest/gtest.h>

#include "support/eventually.hpp"
#include "support/http_client.hpp"
#include "support/test_account.hpp"

namespace lumora::testing {
namespace {

using devserver::DevServer;
using nlohmann::json;
using std::chrono::milliseconds;

// Sockets are pinged, so relayed frames wait for a pong; an interval longer than any test
// means no ping is written and nothing is confirmed.
devserver::DevServerOptions pinging_every(milliseconds interval) {
    auto options = test_server_options();
    options.ping_interval = interval;
    return options;
}
constexpr milliseconds never{std::chrono::hours(1)};

class DeliveryConfirmationTest : public ::testing::Test {
  protected:
    explicit DeliveryConfirmationTest(milliseconds ping_interval = never)
        : server(pinging_every(ping_interval)) {}

    std::unique_ptr<TestSocket> connect_bob() {
        auto socket = std::make_unique<TestSocket>(server.port(), "/ws?token=" + bob_token);
        EXPECT_TRUE(socket->open()) << socket->refused_status();
        EXPECT_TRUE(wait_for_connections(server, 1));
        return socket;
    }

    void drop(std::unique_ptr<TestSocket>& socket) {
        socket.reset();
        ASSERT_TRUE(wait_for_connections(server, 0));
    }

    void post_to_bob(const std::string& content, const std::string& type = "text") {
        const HttpResult posted =
            post_json(server.rest_base(), "/api/v1/chats/" + chat_id + "/messages",
                      {{"content", content}, {"type", type}}, alice_token);
        ASSERT_EQ(posted.status, 200) << posted.body;
    }

    // The contents of the next messages on the socket, in order. Keep-alive frames come
    // between them, so the frames read are bounded too.
    std::vector<std::string> next_messages(TestSocket& socket, std::size_t count) {
        std::vector<std::string> contents;
        for (int frames = 0; frames < 100 && contents.size() < count; ++frames) {
            const auto text = socket.next_text();
            if (!text)
                break;
            const json frame = json::parse(*text);
            if (frame.at("type") == "message")
                contents.push_back(frame.at("payload").at("content").get<std::string>());
        }
        return contents;
    }

    DevServer server;
    TestIdentity alice;
    TestIdentity bob;
    std::string alice_token = log_in(server, alice);
    std::string bob_token = log_in(server, bob);
    std::string chat_id = post_json(server.rest_base(), "/api/v1/chats/direct",
                                    {{"peer_pk", bob.public_key}}, alice_token)
                              .json()
                              .at("id")
                              .get<std::string>();
};

TEST_F(DeliveryConfirmationTest, KeptFramesSurviveASocketDroppedBeforeItsPong) {
    ASSERT_EQ(post_json(server.rest_base(), "/api/v1/contacts", {{"contact_pk", bob.public_key}},
                        alice_token)
                  .status,
              200);
    post_to_bob("sealed while away");

    auto first = connect_bob();
    ASSERT_EQ(next_messages(*first, 1), std::vector<std::string>{"sealed while away"});
    drop(first);

    auto second = connect_bob();
    const auto request = second->next_text();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(json::parse(*request).at("type"), "contact_request");
    EXPECT_EQ(next_messages(*second, 1), std::vector<std::string>{"sealed while away"});
}

TEST_F(DeliveryConfirmationTest, RelayedFramesComeAgainOnTheNextSocketButStickersAndNudgesDoNot) {
    auto first = connect_bob();
    post_to_bob("sealed");
    post_to_bob("https://stickers.example/cat.webp", "sticker");
    post_to_bob("", "nudge");
    ASSERT_EQ(next_messages(*first, 3),
              (std::vector<std::string>{"sealed", "https://stickers.example/cat.webp", ""}));
    drop(first);

    auto second = connect_bob();
    post_to_bob("after");
    EXPECT_EQ(next_messages(*second, 2), (std::vector<std::string>{"sealed", "after"}));
}

TEST_F(DeliveryConfirmationTest, ALongBacklogGoesOutAWindowAtATimeEachFollowedByAPing) {
    constexpr std::size_t backlog = 2 * devserver::unconfirmed_window + 16;
    std::vector<std::string> posted;
    for (std::size_t i = 0; i < backlog; ++i) {
        posted.push_back("kept " + std::to_string(i));
        post_to_bob(posted.back());
    }

    // The socket answers each window's ping as it reads on, which lets the next window out.
    auto socket = connect_bob();
    EXPECT_EQ(next_messages(*socket, backlog), posted);
    // No interval ping is due: the two full windows are confirmed by their own pings, the
    // rest waits for one.
    EXPECT_EQ(socket->pings().size(), 2u);
    EXPECT_TRUE(eventually([&] {
        const auto connections = server.connections();
        return connections.size() == 1 && connections[0].unconfirmed_frames == 16;
    }));
}

class AnsweredPingTest : public DeliveryConfirmationTest {
  protected:
    AnsweredPingTest() : DeliveryConfirmationTest(milliseconds(200)) {}

    // Reads the socket, which answers pings as it reads, until the service has seen every
    // frame written to it confirmed.
    bool all_confirmed(TestSocket& socket) {
        for (int round = 0; round < 500; ++round) {
            const auto connections = server.connections();
            if (connections.size() == 1 && connections[0].unconfirmed_frames == 0)
                return true;
            socket.next_frame(milliseconds(10));
        }
        return false;
    }
};

TEST_F(AnsweredPingTest, ConfirmedFramesLeaveTheStore) {
    post_to_bob("kept");
    auto first = connect_bob();
    ASSERT_EQ(next_messages(*first, 1), std::vector<std::string>{"kept"});
    post_to_bob("relayed");
    ASSERT_EQ(next_messages(*first, 1), std::vector<std::string>{"relayed"});
    ASSERT_TRUE(all_confirmed(*first));
    drop(first);

    auto second = connect_bob();
    post_to_bob("after");
    EXPECT_EQ(next_messages(*second, 1), std::vector<std::string>{"after"});
}

TEST_F(AnsweredPingTest, ASocketThatLeavesAPingUnansweredIsDroppedAndItsFramesComeAgain) {
    // Never read: it answers no ping.
    auto silent = connect_bob();
    post_to_bob("unread");
    ASSERT_TRUE(eventually([&] { return server.connections().empty(); }));

    auto next = connect_bob();
    EXPECT_EQ(next_messages(*next, 1), std::vector<std::string>{"unread"});
}

TEST(SlowConsumer, IsDroppedOnceItsUnsentFramesPassTheBoundAndTheServiceGoesOn) {
    auto options = test_server_options();
    options.message_size_limit = 1024 * 1024;  // also the bound on unsent bytes
    DevServer server{options};
    TestIdentity bob;
    // Connected but never read.
    TestSocket socket(server.port(), "/ws?token=" + log_in(server, bob));
    ASSERT_TRUE(wait_for_connections(server, 1));
    // Well over what the kernel's socket buffers take in.
    const std::string frame(128 * 1024, 'x');
    for (int pushed = 0; pushed < 400 && !server.connections().empty(); ++pushed)
        server.push_text(bob.public_key, frame);
    EXPECT_TRUE(eventually([&] { return server.connections().empty(); }));
    EXPECT_NO_THROW(log_in(server, bob));
}

}  // namespace
}  // namespace lumora::testing
