/*
 * Drives a development server over HTTP and WebSocket through the account features: sessions, user
 * lookup, polls and pinned messages. Each test logs its identities in for tokens, sends requests
 * through call(), and opens a TestSocket where a change has to reach a client as an event.
 * GoogleTest builds a fresh fixture for each test, so sessions, users and chats do not carry over
 * from one test to the next.
 */
#include <gtest/gtest.h>

#include "support/http_client.hpp"
#include "support/test_account.hpp"

namespace lumora::testing {
namespace {

using devserver::DevServer;
using nlohmann::json;

class AccountTest : public ::testing::Test {
  protected:
    // A null body means that no body is sent at all, not the JSON text null; GET and DELETE calls
    // rely on that default.
    HttpResult call(const std::string& method, const std::string& path, const std::string& token,
                    const json& body = nullptr) {
        return perform(HttpCall{method, server.rest_base() + path,
                                body.is_null() ? std::nullopt : std::optional(body.dump()), token});
    }

    DevServer server{test_server_options()};
    TestIdentity alice;
};

// Three logins of one identity give three sessions, and the first token makes all the calls, so
// that session is the current one.
TEST_F(AccountTest, SessionListShowsOpaqueIdsAndRevokesByThem) {
    const std::string first = log_in(server, alice);
    const std::string second = log_in(server, alice);
    const std::string third = log_in(server, alice);

    const json sessions = call("GET", "/api/v1/me/sessions", first).json();
    ASSERT_EQ(sessions.size(), 3u);
    std::string other_id;
    for (const json& session : sessions) {
        // Despite its name, this member holds an id and not the bearer token, so a listing gives
        // away none of the three tokens.
        const std::string id = session.at("token").get<std::string>();
        EXPECT_NE(id, first);
        EXPECT_NE(id, second);
        EXPECT_NE(id, third);
        // Ends up as the id of the last session listed that is not the caller's; either of the two
        // will do for the deletion below.
        if (!session.at("current").get<bool>())
            other_id = id;
    }
    EXPECT_EQ(std::count_if(sessions.begin(), sessions.end(),
                            [](const json& s) { return s.at("current").get<bool>(); }),
              1);

    // Deleting by id works once and then answers 404, which leaves two of the three sessions.
    ASSERT_EQ(call("DELETE", "/api/v1/me/sessions/" + other_id, first).status, 200);
    EXPECT_EQ(call("DELETE", "/api/v1/me/sessions/" + other_id, first).status, 404);
    EXPECT_EQ(call("GET", "/api/v1/me/sessions", first).json().size(), 2u);

    // Without an id the call ends the other sessions and spares the caller's, so the first token
    // still works afterwards.
    ASSERT_EQ(call("DELETE", "/api/v1/me/sessions", first).status, 200);
    for (const std::string& revoked : {second, third}) {
        EXPECT_EQ(call("GET", "/api/v1/me/sessions", revoked).status, 401);
    }
    EXPECT_EQ(call("GET", "/api/v1/me/sessions", first).json().size(), 1u);
}

TEST_F(AccountTest, RevokingASessionClosesItsSocket) {
    const std::string kept = log_in(server, alice);
    const std::string ended = log_in(server, alice);
    TestSocket socket(server.port(), "/ws?token=" + ended);
    // The server has to have registered the socket before the session is revoked; otherwise there
    // might be no connection to close.
    ASSERT_TRUE(wait_for_connections(server, 1));
    ASSERT_EQ(call("DELETE", "/api/v1/me/sessions", kept).status, 200);
    EXPECT_TRUE(socket.wait_closed());
}

TEST_F(AccountTest, UsersAreFoundWithEveryMemberAStringOrBoolean) {
    const std::string token = log_in(server, alice);
    ASSERT_EQ(call("PATCH", "/api/v1/users/me", token,
                   {{"nickname", "Alice Liddell"}, {"custom_id", "alice"}})
                  .status,
              200);
    TestIdentity bob;
    const std::string bob_token = log_in(server, bob);

    // Uses at() throughout, so a missing member fails by exception and a null fails the type
    // check.
    const auto check_user = [&](const json& user) {
        for (const char* text :
             {"public_key", "nickname", "avatar_url", "status_text", "custom_id", "last_seen"}) {
            EXPECT_TRUE(user.at(text).is_string()) << text;
        }
        EXPECT_TRUE(user.at("is_verified").is_boolean());
        EXPECT_TRUE(user.at("is_online").is_boolean());
    };

    // The nickname is Alice Liddell, so a hit on LIDDELL shows that the search ignores case and
    // matches part of the name.
    const HttpResult found = call("GET", "/api/v1/users/search?q=LIDDELL", bob_token);
    ASSERT_EQ(found.status, 200);
    ASSERT_EQ(found.json().size(), 1u);
    check_user(found.json().at(0));
    EXPECT_EQ(found.json().at(0).at("public_key"), alice.public_key);

    // One route takes either the public key or the custom id.
    for (const std::string& key : {alice.public_key, std::string("alice")}) {
        const HttpResult user = call("GET", "/api/v1/users/" + key, bob_token);
        ASSERT_EQ(user.status, 200) << key;
        EXPECT_EQ(user.json().at("nickname"), "Alice Liddell");
    }
    // Bob never set a custom id: an empty text, not null.
    const json plain = call("GET", "/api/v1/users/" + bob.public_key, token).json();
    check_user(plain);
    EXPECT_EQ(plain.at("custom_id"), "");

    // A custom id belongs to one user, so taking Alice's is a conflict. An empty search finds
    // nobody rather than everybody.
    EXPECT_EQ(call("PATCH", "/api/v1/users/me", bob_token, {{"custom_id", "alice"}}).status, 409);
    EXPECT_EQ(call("GET", "/api/v1/users/search?q=", bob_token).json(), json::array());
}

TEST_F(AccountTest, PollsAndVotesAnswerInsideDataAndReachTheMembers) {
    TestIdentity bob;
    const std::string token = log_in(server, alice);
    const std::string bob_token = log_in(server, bob);
    const HttpResult group = call("POST", "/api/v1/chats/group", token,
                                  {{"name", "Team"}, {"members", {bob.public_key}}});
    ASSERT_EQ(group.status, 200);
    const std::string chat_id = group.json().at("id").get<std::string>();
    // Opened before the poll exists, so that both the creation and the vote are read from the same
    // socket in order.
    TestSocket bob_socket(server.port(), "/ws?token=" + bob_token);

    const HttpResult poll = call("POST", "/api/v1/chats/" + chat_id + "/polls", token,
                                 {{"question", "Lunch?"},
                                  {"options", {"soup", "salad"}},
                                  {"is_multiple", false},
                                  {"is_anonymous", false}});
    ASSERT_EQ(poll.status, 200) << poll.body;
    const std::string poll_id = poll.json().at("data").at("id").get<std::string>();
    // Two choices in a poll with is_multiple false are refused as a whole. Neither is counted,
    // which the total of one after the next vote confirms.
    EXPECT_EQ(
        call("POST", "/api/v1/polls/" + poll_id + "/vote", bob_token, {{"option_indices", {0, 1}}})
            .status,
        400);
    // Option indices start at zero, so 1 stands for salad.
    const HttpResult vote =
        call("POST", "/api/v1/polls/" + poll_id + "/vote", bob_token, {{"option_indices", {1}}});
    ASSERT_EQ(vote.status, 200) << vote.body;
    EXPECT_EQ(vote.json().at("data").at("options").at(1).at("vote_count"), 1);
    EXPECT_EQ(vote.json().at("data").at("options").at(1).at("voters"),
              (json::array({bob.public_key})));
    EXPECT_EQ(vote.json().at("data").at("total_votes"), 1);
    EXPECT_EQ(vote.json().at("data").at("my_votes"), json::array({1}));

    // The first update comes from the creation and the second from the accepted vote. An update
    // sent for the refused vote would take the second place with a count of zero and fail the
    // check.
    const auto created = next_event(bob_socket, "poll_update");
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->at("poll").at("id"), poll_id);
    const auto voted = next_event(bob_socket, "poll_update");
    ASSERT_TRUE(voted.has_value());
    EXPECT_EQ(voted->at("poll").at("options").at(1).at("vote_count"), 1);
    // Each member hears of the poll with its own choices.
    EXPECT_EQ(voted->at("poll").at("my_votes"), json::array({1}));
    // Alice votes for option 0 after Bob took 1, and the answer lists her own choice alone.
    EXPECT_EQ(call("POST", "/api/v1/polls/" + poll_id + "/vote", token, {{"option_indices", {0}}})
                  .json()
                  .at("data")
                  .at("my_votes"),
              json::array({0}));
}

TEST_F(AccountTest, PinNamesAMessageOfTheChat) {
    TestIdentity bob;
    const std::string token = log_in(server, alice);
    const std::string chat_id =
        call("POST", "/api/v1/chats/direct", token, {{"peer_pk", bob.public_key}})
            .json()
            .at("id")
            .get<std::string>();
    const std::string message_id =
        call("POST", "/api/v1/chats/" + chat_id + "/messages", token, {{"content", "x"}})
            .json()
            .at("id")
            .get<std::string>();
    const std::string pin = "/api/v1/chats/" + chat_id + "/pin";
    // An id that names no message is refused before the valid pin, so the event read below has to
    // carry the real id.
    EXPECT_EQ(call("POST", pin, token, {{"message_id", "no-such-message"}}).status, 404);
    EXPECT_EQ(call("POST", pin, token, {{"message_id", message_id}}).status, 200);

    const std::string bob_token = log_in(server, bob);
    // Bob connects only after the pin was made, so the event has to be waiting for him and not
    // just be sent to sockets open at the time.
    TestSocket bob_socket(server.port(), "/ws?token=" + bob_token);
    const auto pinned = next_event(bob_socket, "pin_update");
    ASSERT_TRUE(pinned.has_value());
    EXPECT_EQ(pinned->at("message_id"), message_id);
}

}  // namespace
}  // namespace lumora::testing
