/*
 * Checks how the development server relays messages, signals, contact requests and presence
 * between two users. The fixture logs in Alice and Bob; a test then acts for one of them over REST
 * or a WebSocket and reads what arrives on the other's socket. Frames for a user without a socket
 * are kept until that user connects, so some tests connect Bob first and others only after the
 * posts. Where a test needs a socket to be known to the server, it waits for the connection count
 * before going on.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

#include "support/http_client.hpp"
#include "support/test_account.hpp"

namespace lumora::testing {
namespace {

using devserver::DevServer;
using nlohmann::json;

// Members are initialised in the order of their declaration, so the server and both identities
// must stay above the tokens, whose initialisers log in with them. Sockets are local to the tests
// and therefore close before the server is destroyed.
class RelayTest : public ::testing::Test {
  protected:
    HttpResult post(const std::string& path, const json& body, const std::string& bearer) {
        return post_json(server.rest_base(), path, body, bearer);
    }

    // A refused handshake is recorded as a failure with its status, but the socket is still
    // returned. The pointer lets a test close the connection at a chosen moment, by reset() or by
    // leaving a scope.
    std::unique_ptr<TestSocket> connect(const std::string& token) {
        auto socket = std::make_unique<TestSocket>(server.port(), "/ws?token=" + token);
        EXPECT_TRUE(socket->open()) << socket->refused_status();
        return socket;
    }

    // Chat answers carry "id" at the top level. If the request fails, the EXPECT prints the body
    // before at() throws on the missing key.
    std::string direct_chat(const std::string& bearer, const std::string& peer_pk) {
        const HttpResult answer = post("/api/v1/chats/direct", {{"peer_pk", peer_pk}}, bearer);
        EXPECT_EQ(answer.status, 200) << answer.body;
        return answer.json().at("id").get<std::string>();
    }

    DevServer server{test_server_options()};
    TestIdentity alice;
    TestIdentity bob;
    std::string alice_token = log_in(server, alice);
    std::string bob_token = log_in(server, bob);
};

TEST_F(RelayTest, MessagePostedOverRestReachesThePeersSocket) {
    auto bob_socket = connect(bob_token);
    const std::string chat_id = direct_chat(alice_token, bob.public_key);
    // Opening the chat from Bob's side yields the same id: a pair of users has one direct chat,
    // whoever asks first.
    EXPECT_EQ(direct_chat(bob_token, alice.public_key), chat_id);

    const HttpResult posted =
        post("/api/v1/chats/" + chat_id + "/messages",
             {{"content", "{\"sealed\":true}"}, {"type", "text"}}, alice_token);
    ASSERT_EQ(posted.status, 200) << posted.body;

    const auto message = next_event(*bob_socket, "message");
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->at("sender_pk"), alice.public_key);
    // The content is text that happens to look like JSON. It must come back as the same string,
    // not as a parsed object.
    EXPECT_EQ(message->at("content"), "{\"sealed\":true}");
    EXPECT_EQ(message->at("type"), "text");
    EXPECT_EQ(message->at("chat_id"), chat_id);
}

// A retry names its post with the same client id: the service answers it with
// the first post and relays nothing more.
TEST_F(RelayTest, ARepeatedPostWithTheSameClientIdIsKeptAndRelayedOnce) {
    const std::string chat_id = direct_chat(alice_token, bob.public_key);
    const std::string path = "/api/v1/chats/" + chat_id + "/messages";
    // The first three posts have equal content, so only the client id can tell a retry from a new
    // message. Bob is not connected yet, which leaves the relayed messages waiting for him.
    const HttpResult first = post(path, {{"content", "a"}, {"client_id", "seal-1"}}, alice_token);
    const HttpResult retry = post(path, {{"content", "a"}, {"client_id", "seal-1"}}, alice_token);
    const HttpResult other = post(path, {{"content", "a"}, {"client_id", "seal-2"}}, alice_token);
    // Bob's own post is his, whatever name it gives.
    const HttpResult bobs = post(path, {{"content", "b"}, {"client_id", "seal-1"}}, bob_token);
    ASSERT_EQ(first.status, 200) << first.body;
    EXPECT_EQ(retry.json().at("id"), first.json().at("id"));
    EXPECT_NE(other.json().at("id"), first.json().at("id"));
    EXPECT_NE(bobs.json().at("id"), first.json().at("id"));

    auto bob_socket = connect(bob_token);
    std::vector<std::string> relayed;
    // Two reads are enough to notice a relayed retry: it would come second, giving the first id
    // twice, where the id of "seal-2" is expected.
    for (int i = 0; i < 2; ++i) {
        const auto message = next_event(*bob_socket, "message");
        ASSERT_TRUE(message.has_value());
        relayed.push_back(message->at("message_id").get<std::string>());
    }
    // The parentheses around the vector are needed because the preprocessor would split the
    // macro's arguments at the comma inside the braces.
    EXPECT_EQ(relayed, (std::vector<std::string>{first.json().at("id").get<std::string>(),
                                                 other.json().at("id").get<std::string>()}));
}

TEST_F(RelayTest, OnlyMembersPostIntoAChat) {
    const std::string chat_id = direct_chat(alice_token, bob.public_key);
    TestIdentity eve;
    // Eve has a valid session, so the 403 is about membership. A chat id that does not exist gives
    // 404 instead, even to a logged-in user.
    const HttpResult refused =
        post("/api/v1/chats/" + chat_id + "/messages", {{"content", "x"}}, log_in(server, eve));
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(post("/api/v1/chats/nowhere/messages", {{"content", "x"}}, alice_token).status, 404);
}

TEST_F(RelayTest, TypingAndCallSignalsReachThePeerWithTheSendersKey) {
    const std::string chat_id = direct_chat(alice_token, bob.public_key);
    auto alice_socket = connect(alice_token);
    auto bob_socket = connect(bob_token);
    // A client can see its handshake finish before the server has listed the connection, so the
    // test waits for both before it sends signals.
    ASSERT_TRUE(wait_for_connections(server, 2));

    alice_socket->send_text(
        json{{"type", "typing"}, {"payload", {{"chat_id", chat_id}, {"is_typing", true}}}}.dump());
    const auto typing = next_event(*bob_socket, "typing");
    ASSERT_TRUE(typing.has_value());
    // Comparing the whole payload also catches extra or missing fields: the sender's key is added
    // by the server, as Alice's frame does not contain it.
    EXPECT_EQ(*typing,
              (json{{"chat_id", chat_id}, {"sender_pk", alice.public_key}, {"is_typing", true}}));

    const json offer{{"sdp", "v=0"}, {"type", "offer"}};
    alice_socket->send_text(
        json{{"type", "call_invite"},
             {"payload", {{"to_pk", bob.public_key}, {"call_type", "video"}, {"data", offer}}}}
            .dump());
    const auto invite = next_event(*bob_socket, "call_invite");
    ASSERT_TRUE(invite.has_value());
    // The addressee's to_pk is replaced by the caller's from_pk, while the nested offer arrives
    // unchanged.
    EXPECT_EQ(*invite,
              (json{{"from_pk", alice.public_key}, {"call_type", "video"}, {"data", offer}}));
}

// Builds the nesting as text, so the test itself never holds a deep JSON value: 3 levels give
// "[[[]]]".
std::string nested_arrays(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

TEST_F(RelayTest, DeepCallSignalIsDroppedAndTheServiceGoesOn) {
    auto alice_socket = connect(alice_token);
    auto bob_socket = connect(bob_token);
    ASSERT_TRUE(wait_for_connections(server, 2));
    // The data is spliced into the frame as text, for the same reason. The frame object and its
    // payload add two levels around it, so 62 arrays make 64 levels.
    const auto invite = [&](const std::string& data) {
        return R"({"type":"call_invite","payload":{"to_pk":")" + bob.public_key +
               R"(","call_type":"audio","data":)" + data + "}}";
    };
    // 400 KB of brackets: copying or dumping it recursively overflows the stack.
    alice_socket->send_text(invite(nested_arrays(200'000)));
    // The frame, its payload and 63 arrays make 65 levels, one too many.
    alice_socket->send_text(invite(nested_arrays(63)));
    // 64 levels are still relayed.
    alice_socket->send_text(invite(nested_arrays(62)));

    // All three frames went out on one socket, so a relayed earlier one would be read here first.
    // Finding the 62 arrays shows that both deeper frames were dropped.
    const auto relayed = next_event(*bob_socket, "call_invite");
    ASSERT_TRUE(relayed.has_value());
    EXPECT_EQ(relayed->at("data").dump(), nested_arrays(62));
    // A REST answer shows that the server is still running, and the next invitation, sent on the
    // same socket, shows that the dropped frames did not cost Alice her connection.
    EXPECT_EQ(post("/api/v1/auth/challenge", {{"public_key", alice.public_key}}, "").status, 200);
    alice_socket->send_text(invite(R"({"sdp":"v=0"})"));
    const auto next = next_event(*bob_socket, "call_invite");
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->at("data"), (json{{"sdp", "v=0"}}));
}

TEST_F(RelayTest, FramesForAnOfflineUserArriveInOrderOnConnect) {
    // The nickname is set before the request is made, because the request frame is checked for it
    // further down.
    ASSERT_EQ(perform(HttpCall{"PATCH", server.rest_base() + "/api/v1/users/me",
                               json{{"nickname", "Alice"}}.dump(), alice_token})
                  .status,
              200);
    ASSERT_EQ(post("/api/v1/contacts", {{"contact_pk", bob.public_key}, {"message", nullptr}},
                   alice_token)
                  .status,
              200);
    const std::string chat_id = direct_chat(alice_token, bob.public_key);
    ASSERT_EQ(
        post("/api/v1/chats/" + chat_id + "/messages", {{"content", "hello"}}, alice_token).status,
        200);

    auto bob_socket = connect(bob_token);
    // next_text() reads whatever frame comes next, so the order is tested too: the contact request
    // was made before the message and must arrive before it. Alice has no socket at this point and
    // acts over REST only.
    const auto first = bob_socket->next_text();
    ASSERT_TRUE(first.has_value());
    const json request = json::parse(*first);
    EXPECT_EQ(request.at("type"), "contact_request");
    EXPECT_EQ(request.at("payload").at("from_pk"), alice.public_key);
    EXPECT_EQ(request.at("payload").at("nickname"), "Alice");
    const auto second = bob_socket->next_text();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(json::parse(*second).at("type"), "message");
    EXPECT_EQ(json::parse(*second).at("payload").at("content"), "hello");

    // Bob accepts while Alice is away: she learns of it when she connects.
    const HttpResult accepted = perform(HttpCall{
        "PUT", server.rest_base() + "/api/v1/contacts/requests/" + alice.public_key + "/accept",
        std::nullopt, bob_token});
    ASSERT_EQ(accepted.status, 200) << accepted.body;
    auto alice_socket = connect(alice_token);
    const auto accept = next_event(*alice_socket, "contact_accept");
    ASSERT_TRUE(accept.has_value());
    EXPECT_EQ(accept->at("from_pk"), bob.public_key);
}

TEST_F(RelayTest, PeersSeeAUserComeOnlineAndGoOffline) {
    // The two are not contacts in this test: sharing a direct chat is enough to see each other's
    // presence, so the chat must exist before Alice connects.
    direct_chat(alice_token, bob.public_key);
    auto bob_socket = connect(bob_token);
    // Bob has to be listed before Alice arrives, or her coming online could find no socket to
    // report to.
    ASSERT_TRUE(wait_for_connections(server, 1));
    {
        // The socket lives only in this block. Its destruction at the closing brace is what takes
        // Alice offline.
        auto alice_socket = connect(alice_token);
        const auto online = next_event(*bob_socket, "presence");
        ASSERT_TRUE(online.has_value());
        EXPECT_EQ(online->at("user_pk"), alice.public_key);
        EXPECT_EQ(online->at("status"), "online");
    }
    const auto offline = next_event(*bob_socket, "presence");
    ASSERT_TRUE(offline.has_value());
    EXPECT_EQ(offline->at("user_pk"), alice.public_key);
    EXPECT_EQ(offline->at("status"), "offline");
    EXPECT_TRUE(offline->at("last_seen").is_string());
}

TEST_F(RelayTest, ARequestBetweenContactsIsAcceptedAndDeliveredAgain) {
    const std::string accept_path = "/api/v1/contacts/requests/" + alice.public_key + "/accept";
    auto bob_socket = connect(bob_token);
    // In the second round the two are already contacts. The request must still be answered with
    // 200, reach Bob and be acceptable again, not be rejected as a duplicate.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const HttpResult asked =
            post("/api/v1/contacts", {{"contact_pk", bob.public_key}}, alice_token);
        ASSERT_EQ(asked.status, 200) << asked.body;
        const auto request = next_event(*bob_socket, "contact_request");
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->at("from_pk"), alice.public_key);
        EXPECT_EQ(
            perform(HttpCall{"PUT", server.rest_base() + accept_path, std::nullopt, bob_token})
                .status,
            200);
    }
}

TEST_F(RelayTest, ContactsLearnEachOthersPresenceOnAcceptanceStatusAndConnect) {
    auto alice_socket = connect(alice_token);
    auto bob_socket = connect(bob_token);
    // Both are online before they become contacts, so the presence events below can come only from
    // the acceptance, not from a connect.
    ASSERT_TRUE(wait_for_connections(server, 2));
    ASSERT_EQ(post("/api/v1/contacts", {{"contact_pk", bob.public_key}}, alice_token).status, 200);
    ASSERT_EQ(perform(HttpCall{"PUT",
                               server.rest_base() + "/api/v1/contacts/requests/" +
                                   alice.public_key + "/accept",
                               std::nullopt, bob_token})
                  .status,
              200);
    // Builds the complete expected payload, so an online event with any further field, such as
    // last_seen, would not match.
    const auto online = [](const std::string& user_pk, const std::string& status_text) {
        return json{{"user_pk", user_pk}, {"status", "online"}, {"status_text", status_text}};
    };
    EXPECT_EQ(next_event(*alice_socket, "presence"), online(bob.public_key, ""));
    EXPECT_EQ(next_event(*bob_socket, "presence"), online(alice.public_key, ""));

    ASSERT_EQ(perform(HttpCall{"PATCH", server.rest_base() + "/api/v1/users/me",
                               json{{"status_text", "Обедаю"}}.dump(), alice_token})
                  .status,
              200);
    // A changed status text is pushed to contacts as another "online" event, with no reconnect in
    // between.
    EXPECT_EQ(next_event(*bob_socket, "presence"), online(alice.public_key, "Обедаю"));

    // A new socket of Bob's hears that Alice is online.
    bob_socket.reset();
    // The count must fall to 1, leaving only Alice, before Bob returns; otherwise his old
    // connection could still be listed beside the new one.
    ASSERT_TRUE(wait_for_connections(server, 1));
    auto new_bob_socket = connect(bob_token);
    EXPECT_EQ(next_event(*new_bob_socket, "presence"), online(alice.public_key, "Обедаю"));
}

TEST_F(RelayTest, HandshakeNeedsALiveToken) {
    TestSocket stranger(server.port(), "/ws?token=not-a-session");
    EXPECT_FALSE(stranger.open());
    EXPECT_EQ(stranger.refused_status(), 401u);

    // The token is percent-decoded from the query.
    char encoded[4];
    // Writes "%" and two hex digits, for example "%61" for 'a'; with the closing null this fills
    // the four bytes exactly. The cast to unsigned char keeps a negative char from being widened
    // into eight digits.
    std::snprintf(encoded, sizeof encoded, "%%%02X", static_cast<unsigned char>(bob_token[0]));
    TestSocket escaped_socket(server.port(),
                              "/ws?token=" + std::string(encoded) + bob_token.substr(1));
    EXPECT_TRUE(escaped_socket.open());
    // The refused stranger is never counted, so the one connection is the escaped one, and at(0)
    // below is read only once it is listed.
    ASSERT_TRUE(wait_for_connections(server, 1));
    // The stored token must be the decoded one, equal to the token Bob got at login.
    EXPECT_EQ(server.connections().at(0).token, bob_token);
}

}  // namespace
}  // namespace lumora::testing
