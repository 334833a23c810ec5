/*
 * Checks nudges and typing signals in both directions between a user and a peer on the dev server.
 * A nudge is a REST message to the direct chat, which is created on first use and then remembered
 * by the client. A typing signal travels only over the user's socket and only to a chat the client
 * already knows; otherwise it is dropped without an error. The tests depend on this order: sign
 * in, connect the peer, nudge to learn the chat, then connect the user's own socket. Requests are
 * taken out of the journal in portions, so each check sees only what came since the last one.
 */
#include <gtest/gtest.h>

#include "storage/storage.hpp"
#include "support/http_client.hpp"
#include "support/service_fixture.hpp"

namespace lumora::testing {
namespace {

using devserver::ScriptedAnswer;
using nlohmann::json;

class PresenceSignalCommands : public ServiceCommandTest {};

TEST_F(PresenceSignalCommands, NudgeFindsTheDirectChatAndPostsAnEmptyNudge) {
    EXPECT_EQ(failure("send_nudge", {{"recipientPk", peer.public_key}}),
              "Нет подключения к серверу");
    // A client without a token gives a different error from no client at all. Neither case may
    // reach the service, as the empty request list shows.
    install_client_without_token();
    EXPECT_EQ(failure("send_nudge", {{"recipientPk", peer.public_key}}), "Not authenticated");
    EXPECT_TRUE(take_requests().empty());

    auto client = sign_in();
    // The peer's socket is opened before the nudge so that it can receive the frame checked below.
    auto peer_socket = connect_peer();
    EXPECT_EQ(result("send_nudge", {{"recipientPk", peer.public_key}}), nullptr);
    // The chat id is read from the client, where the nudge has just left it. The path of the
    // second request has to contain this id.
    const auto chat = client->direct_chat(peer.public_key);
    ASSERT_TRUE(chat.has_value());

    const auto requests = take_requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/api/v1/chats/direct");
    EXPECT_EQ(json::parse(requests[0].body), (json{{"peer_pk", peer.public_key}}));
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].target, "/api/v1/chats/" + *chat + "/messages");
    EXPECT_EQ(json::parse(requests[1].body), (json{{"content", ""}, {"type", "nudge"}}));

    const auto frame = next_signal(*peer_socket);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->at("type"), "message");
    EXPECT_EQ(frame->at("payload").at("type"), "nudge");
    EXPECT_EQ(frame->at("payload").at("content"), "");
    EXPECT_EQ(frame->at("payload").at("sender_pk"), user.public_key);

    // The second nudge goes straight to the cached chat.
    EXPECT_EQ(result("send_nudge", {{"recipientPk", peer.public_key}}), nullptr);
    // The two earlier requests were already taken, so one request here means that the message was
    // posted without asking for the chat again.
    ASSERT_EQ(take_requests().size(), 1u);
}

TEST_F(PresenceSignalCommands, NudgePassesTheDeliveryFailureOn) {
    sign_in();
    // "bob" is refused by the service itself, so the text carries its status line and body.
    EXPECT_EQ(failure("send_nudge", {{"recipientPk", "bob"}}),
              R"(Create chat error 400 Bad Request: {"error":"invalid public key: peer_pk"})");
    ScriptedAnswer cut{200, "{}"};
    // An answer that breaks off has no usable result, and the error begins differently: "Create
    // direct chat failed" in place of "Create chat error".
    cut.close_mid_answer = true;
    server.script_next("POST", "/api/v1/chats/direct", cut);
    EXPECT_TRUE(failure("send_nudge", {{"recipientPk", peer.public_key}})
                    .starts_with("Create direct chat failed: "));
}

TEST_F(PresenceSignalCommands, TypingGoesOnlyOverALiveSocketToAChatLearntByADelivery) {
    const json typing{{"recipientPk", peer.public_key}, {"isTyping", true}};
    // With no client yet, typing still resolves with null, where a nudge would fail. It is a
    // passing hint, so the page gets no error for it.
    EXPECT_EQ(result("send_typing", typing), nullptr);

    auto client = sign_in();
    auto peer_socket = connect_peer();
    // The user's socket is not connected yet; the nudge goes by REST and teaches the client the
    // chat.
    EXPECT_EQ(result("send_nudge", {{"recipientPk", peer.public_key}}), nullptr);
    // Takes the nudge's frame off the peer's socket, so that the next frames read from it are the
    // typing signals.
    ASSERT_EQ(next_signal(*peer_socket).value_or(json()).at("type"), "message");
    const std::string chat = *client->direct_chat(peer.public_key);
    // Socket down: dropped although the chat is known.
    EXPECT_EQ(result("send_typing", typing), nullptr);

    connect(client);
    // The socket is up now, but no chat with this new key is known, so the signal must be dropped
    // and no chat created.
    TestIdentity stranger;
    EXPECT_EQ(result("send_typing", {{"recipientPk", stranger.public_key}, {"isTyping", true}}),
              nullptr);
    EXPECT_EQ(result("send_typing", typing), nullptr);
    EXPECT_EQ(result("send_typing", {{"recipientPk", peer.public_key}, {"isTyping", false}}),
              nullptr);
    // The peer must get true and then false as its next two frames. Had the signal sent while the
    // socket was down been queued, a second true would come in place of false.
    for (const bool is_typing : {true, false}) {
        const json expected{
            {"type", "typing"},
            {"payload",
             {{"chat_id", chat}, {"sender_pk", user.public_key}, {"is_typing", is_typing}}}};
        EXPECT_EQ(next_signal(*peer_socket), expected);
    }
    // Only the nudge went by REST; typing never asks the service for a chat.
    std::vector<std::string> targets;
    for (const auto& request : take_requests())
        targets.push_back(request.target);
    EXPECT_EQ(targets, (std::vector<std::string>{"/api/v1/chats/direct",
                                                 "/api/v1/chats/" + chat + "/messages"}));
    // isTyping has no default; leaving it out is an argument error, not a dropped signal.
    EXPECT_TRUE(failure("send_typing", {{"recipientPk", peer.public_key}})
                    .starts_with("invalid args `isTyping`"));
}

TEST_F(PresenceSignalCommands, ThePeersSignalsReachThePage) {
    // A nudge shakes the window only for a contact the user keeps.
    Contact contact;
    contact.public_key = peer.public_key;
    contact.nickname = "peer";
    contact.status = "offline";
    // The contact is stored before the nudge arrives, since the nudge event checked at the end
    // depends on it.
    app.app->app_state().storage.lock()->upsert_contact(contact);
    auto client = sign_in();
    connect(client);
    auto peer_socket = connect_peer();
    const std::string chat = direct_chat_with_peer();
    // The peer's frame names no sender, yet the event for the page has the peer's key as
    // sender_pk.
    peer_socket->send_text(
        json{{"type", "typing"}, {"payload", {{"chat_id", chat}, {"is_typing", true}}}}.dump());
    EXPECT_EQ(wait_for_event("typing"),
              (json{{"chat_id", chat}, {"sender_pk", peer.public_key}, {"is_typing", true}}));

    // Posted with the peer's token, so the peer is the sender. The status is checked before the
    // wait, so a refused post is not mistaken for a lost event.
    const HttpResult posted = post_json(server.rest_base(), "/api/v1/chats/" + chat + "/messages",
                                        {{"content", ""}, {"type", "nudge"}}, peer_token);
    ASSERT_EQ(posted.status, 200) << posted.body;
    // The page gets only the sender's key; the chat id and the empty content are not passed on.
    EXPECT_EQ(wait_for_event("nudge"), (json{{"sender_pk", peer.public_key}}));
}

}  // namespace
}  // namespace lumora::testing
