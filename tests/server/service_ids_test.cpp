#include "server/service_ids.hpp"

#include <gtest/gtest.h>

#include "server/direct_delivery.hpp"
#include "support/eventually.hpp"
#include "support/http_client.hpp"
#include "support/run_coroutine.hpp"
#include "support/service_fixture.hpp"

namespace lumora::testing {
namespace {

using devserver::ScriptedAnswer;
using nlohmann::json;
using nlohmann::ordered_json;

// The user's local chats with the peer beside the service's, with the user's
// profile in place so frames the user caused are told from the peer's.
class ServiceIdsTest : public ServiceCommandTest {
  protected:
    ServiceIdsTest() { *app.app->app_state().profile.lock() = Profile{"me", user.public_key}; }

    Guarded<Storage>::Locked storage() { return app.app->app_state().storage.lock(); }

    std::int64_t local_chat() { return storage()->get_or_create_direct_chat(peer.public_key); }

    // Binds what the post tells, as a delivery of the message does.
    void remember(std::int64_t message_id, const DirectPost& post) {
        auto locked = storage();
        const auto message = locked->get_message(message_id);
        ASSERT_TRUE(message);
        remember_posted_ids(*locked, *message, peer.public_key, post);
    }

    std::int64_t own_message(std::int64_t chat, const std::string& text) {
        StoredMessage message;
        message.chat_id = chat;
        message.sender_key = user.public_key;
        message.content = "sealed";
        message.content_type = "text";
        message.timestamp = 100;
        message.status = "sent";
        return storage()->insert_message(message, text, text);
    }

    // The user's post into the direct chat with the peer, as a delivery makes it.
    DirectPost post(const std::string& content) {
        auto client = app.app->app_state().server_client.copy();
        return run_coroutine(send_direct_message(*client, peer.public_key, content, "text"));
    }

    void push(const json& frame) { server.push_text(user.public_key, frame.dump()); }
};

TEST_F(ServiceIdsTest, APostAnswersItsChatAndTheMessageIdTheServiceGives) {
    sign_in();
    const DirectPost first = post("sealed");
    ASSERT_TRUE(first.message_id);
    EXPECT_FALSE(first.message_id->empty());
    const DirectPost second = post("sealed again");
    EXPECT_EQ(second.chat_id, first.chat_id);
    EXPECT_NE(second.message_id, first.message_id);

    // The answer's id is read leniently: a number names the message too; anything
    // else, or no JSON at all, names none, and the post still counts.
    const std::string path = "/api/v1/chats/" + first.chat_id + "/messages";
    const struct {
        std::string body;
        std::optional<std::string> id;
    } answers[] = {
        {R"({"id":42})", "42"},          {R"({"id":""})", std::nullopt},
        {R"({"id":4.5})", std::nullopt}, {R"({"ok":true})", std::nullopt},
        {"accepted", std::nullopt},      {"", std::nullopt},
    };
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.body);
        server.script_next("POST", path, ScriptedAnswer{200, answer.body});
        EXPECT_EQ(post("x").message_id, answer.id);
    }
}

TEST_F(ServiceIdsTest, APostedMessageBindsItsChatAndOnlyADirectOneKeepsItsId) {
    const std::int64_t chat = local_chat();
    const std::int64_t message = own_message(chat, "hello");
    remember(message, DirectPost{"c9", "m1"});
    EXPECT_EQ(storage()->chat_service_id(chat), "c9");
    EXPECT_EQ(storage()->message_service_id(message, "message"), "m1");

    // A post without an id binds the chat and leaves the message unpinnable.
    const std::int64_t unnamed = own_message(chat, "no id");
    remember(unnamed, DirectPost{"c9", std::nullopt});
    EXPECT_EQ(storage()->message_service_id(unnamed, "message"), std::nullopt);

    // A group message's copy went into the member's chat, not the group's.
    const std::int64_t group = storage()->get_or_create_group_chat("g1", "Группа");
    const std::int64_t group_message = own_message(group, "to all");
    remember(group_message, DirectPost{"c9", "m2"});
    EXPECT_EQ(storage()->chat_service_id(group), std::nullopt);
    EXPECT_EQ(storage()->message_service_id(group_message, "message"), std::nullopt);
    EXPECT_EQ(storage()->messages_with_service_id(chat, "message"),
              std::vector<std::int64_t>{message});
}

TEST_F(ServiceIdsTest, PinningALocalMessageUsesTheIdsTheServiceGave) {
    sign_in();
    const std::int64_t chat = local_chat();
    const std::int64_t message = own_message(chat, "hello");
    const DirectPost posted = post("sealed");
    remember(message, posted);
    take_requests();

    EXPECT_EQ(result("server_pin_message", {{"chatId", chat}, {"msgId", message}}), nullptr);
    auto requests = take_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/api/v1/chats/" + posted.chat_id + "/pin");
    EXPECT_EQ(json::parse(requests[0].body), (json{{"message_id", *posted.message_id}}));
    EXPECT_EQ(result("get_pinnable_messages", {{"chatId", chat}}), ordered_json::array({message}));

    EXPECT_EQ(result("server_unpin_message", {{"chatId", chat}}), nullptr);
    requests = take_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "DELETE");
    EXPECT_EQ(requests[0].target, "/api/v1/chats/" + posted.chat_id + "/pin");
}

TEST_F(ServiceIdsTest, AChatWithoutAServiceIdGetsOneTheWayASendDoes) {
    auto client = sign_in();
    const std::int64_t chat = local_chat();
    EXPECT_EQ(result("server_unpin_message", {{"chatId", chat}}), nullptr);
    const auto requests = take_requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/api/v1/chats/direct");
    const auto service_id = storage()->chat_service_id(chat);
    ASSERT_TRUE(service_id);
    EXPECT_EQ(client->direct_chat(peer.public_key), service_id);
    EXPECT_EQ(requests[1].target, "/api/v1/chats/" + *service_id + "/pin");
}

TEST_F(ServiceIdsTest, WhatHasNoServiceIdIsRefusedBeforeAnythingIsSent) {
    sign_in();
    const std::int64_t chat = local_chat();
    const std::int64_t unposted = own_message(chat, "offline");
    const std::int64_t group = storage()->get_or_create_group_chat("g1", "Группа");
    const std::int64_t other_chat = storage()->get_or_create_direct_chat("someone else");
    const std::int64_t elsewhere = own_message(other_chat, "there");
    storage()->set_message_service_id(elsewhere, "message", "m5");
    take_requests();

    EXPECT_EQ(failure("server_pin_message", {{"chatId", chat}, {"msgId", unposted}}),
              "Это сообщение нельзя закрепить");
    // A message of another chat does not lend its id.
    EXPECT_EQ(failure("server_pin_message", {{"chatId", chat}, {"msgId", elsewhere}}),
              "Это сообщение нельзя закрепить");
    EXPECT_EQ(failure("server_unpin_message", {{"chatId", group}}), "Чат не связан с сервером");
    EXPECT_EQ(failure("server_create_poll", {{"chatId", 999},
                                             {"question", "?"},
                                             {"options", {"a", "b"}},
                                             {"isMultiple", false},
                                             {"isAnonymous", false}}),
              "Чат не связан с сервером");
    EXPECT_TRUE(take_requests().empty());
}

TEST_F(ServiceIdsTest, APinFrameReachesTheLocalChatItNames) {
    auto client = sign_in();
    connect(client);
    const std::int64_t chat = local_chat();
    // The bar shows the first 60 characters, whatever their bytes.
    std::string long_text;
    for (int i = 0; i < 70; ++i)
        long_text += "я";
    const std::int64_t message = own_message(chat, long_text);
    storage()->set_message_service_id(message, "message", "m1");

    // The peer's frame binds the chat it names to the peer's local chat.
    push({{"type", "pin_update"},
          {"payload", {{"chat_id", "c1"}, {"message_id", "m1"}, {"pinned_by", peer.public_key}}}});
    EXPECT_EQ(wait_for_event("pin-update"), (json{{"chat_id", chat},
                                                  {"pinned", true},
                                                  {"message_id", message},
                                                  {"text", long_text.substr(0, 120)},
                                                  {"sender_key", user.public_key}}));
    EXPECT_EQ(storage()->chat_service_id(chat), "c1");
}

// A service that names no `pinned_by` or `created_by` still says who sent the frame.
TEST_F(ServiceIdsTest, APinOrPollWithoutItsNamedSenderGoesByTheFramesSender) {
    auto client = sign_in();
    connect(client);
    const std::int64_t chat = local_chat();
    const std::int64_t message = own_message(chat, "закреплено");
    storage()->set_message_service_id(message, "message", "m1");

    push({{"type", "pin_update"},
          {"payload", {{"chat_id", "c1"}, {"message_id", "m1"}, {"sender_pk", peer.public_key}}}});
    const auto pin = wait_for_event("pin-update");
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->at("chat_id"), chat);
    EXPECT_EQ(pin->at("message_id"), message);
    EXPECT_EQ(storage()->chat_service_id(chat), "c1");

    push({{"type", "poll_update"},
          {"payload",
           {{"chat_id", "c1"},
            {"from_pk", peer.public_key},
            {"poll", {{"id", "p1"}, {"question", "Когда?"}}}}}});
    const auto poll = wait_for_event("poll-update");
    ASSERT_TRUE(poll);
    EXPECT_EQ(poll->at("chat_id"), chat);
    const auto kept = storage()->message_with_service_id(chat, "poll", "p1");
    ASSERT_TRUE(kept);
    EXPECT_EQ(storage()->get_message(*kept)->sender_key, peer.public_key);

    // The frame's sender is held to the chat like a named one: a stranger's goes.
    push({{"type", "pin_update"},
          {"payload",
           {{"chat_id", "c1"}, {"message_id", "m1"}, {"sender_pk", TestIdentity().public_key}}}});
    push({{"type", "pin_update"},
          {"payload",
           {{"chat_id", "c1"}, {"message_id", nullptr}, {"sender_pk", peer.public_key}}}});
    const auto pins = [&] {
        std::vector<bool> pinned;
        for (const auto& event : app.shell->events()) {
            if (event.name == "pin-update")
                pinned.push_back(event.payload.at("pinned").get<bool>());
        }
        return pinned;
    };
    ASSERT_TRUE(eventually([&] { return !pins().back(); }));
    EXPECT_EQ(pins(), (std::vector<bool>{true, false}));
}

TEST_F(ServiceIdsTest, FramesForNoChatOfTheUsersAreDropped) {
    auto client = sign_in();
    connect(client);
    const std::int64_t chat = local_chat();
    storage()->set_chat_service_id(chat, "c1");
    const std::string stranger = TestIdentity().public_key;
    const json dropped[] = {
        // A bound chat claimed by someone who is not its peer.
        {{"chat_id", "c1"}, {"message_id", nullptr}, {"pinned_by", stranger}},
        // An unbound chat of a sender the user has no chat with.
        {{"chat_id", "c2"}, {"message_id", nullptr}, {"pinned_by", stranger}},
        // The peer's chat is bound already: another id does not take it over.
        {{"chat_id", "c3"}, {"message_id", nullptr}, {"pinned_by", peer.public_key}},
        {{"message_id", nullptr}, {"pinned_by", peer.public_key}},
    };
    for (const json& payload : dropped)
        push({{"type", "pin_update"}, {"payload", payload}});
    // The user's own unpin of the bound chat gets through, after all of them.
    push({{"type", "pin_update"},
          {"payload",
           {{"chat_id", "c1"}, {"message_id", nullptr}, {"pinned_by", user.public_key}}}});
    ASSERT_TRUE(wait_for_event("pin-update"));
    const auto events = app.shell->events();
    std::vector<json> pins;
    for (const auto& event : events) {
        if (event.name == "pin-update")
            pins.push_back(event.payload);
    }
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(pins[0].at("chat_id"), chat);
    EXPECT_EQ(pins[0].at("pinned"), false);
    EXPECT_EQ(storage()->chat_service_id(chat), "c1");
    EXPECT_EQ(storage()->chat_with_service_id("c3"), std::nullopt);
}

// A poll is the service's word, not its creator's seal: it never opens a chat, not
// even in a contact's name, and is kept marked as unsealed.
TEST_F(ServiceIdsTest, APollGoesOnlyIntoAChatTheUserHasAndIsKeptUnsealed) {
    auto client = sign_in();
    connect(client);
    Contact contact;
    contact.public_key = peer.public_key;
    contact.nickname = "peer";
    contact.status = "offline";
    contact.added_at = 1;
    storage()->upsert_contact(contact);
    const std::string stranger = TestIdentity().public_key;
    const auto poll_frame = [](const std::string& chat, const std::string& id,
                               const std::string& creator, const std::string& question = "Что?") {
        return json{{"type", "poll_update"},
                    {"payload",
                     {{"chat_id", chat},
                      {"poll", {{"id", id}, {"question", question}, {"created_by", creator}}}}}};
    };
    push(poll_frame("c5", "p5", stranger));
    push(poll_frame("c6", "p6", peer.public_key));
    // Frames are handled in order: once the typing signal is through, so are the polls.
    push({{"type", "typing"}, {"payload", {{"sender_pk", peer.public_key}}}});
    ASSERT_TRUE(wait_for_event("typing"));
    EXPECT_EQ(storage()->find_direct_chat(peer.public_key), std::nullopt);
    EXPECT_EQ(storage()->find_direct_chat(stranger), std::nullopt);
    EXPECT_TRUE(storage()->list_chats().empty());
    for (const auto& seen : app.shell->events())
        EXPECT_NE(seen.name, "poll-update");

    const std::int64_t chat = local_chat();
    push(poll_frame("c6", "p6", peer.public_key));
    const auto event = wait_for_event("poll-update");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->at("chat_id"), chat);
    EXPECT_EQ(storage()->chat_with_service_id("c6"), chat);
    EXPECT_EQ(storage()->chat_with_service_id("c5"), std::nullopt);
    const auto kept = storage()->list_messages(chat, 10);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_FALSE(kept[0].sealed);
    // A poll without an id is no poll, nor is a record too large to be one.
    push(poll_frame("c6", "p8", peer.public_key, std::string(70 * 1024, 'x')));
    push({{"type", "poll_update"},
          {"payload",
           {{"chat_id", "c6"}, {"poll", {{"question", "?"}, {"created_by", peer.public_key}}}}}});
    push(poll_frame("c6", "p7", peer.public_key));
    ASSERT_TRUE(eventually([&] { return storage()->list_messages(chat, 10).size() == 2; }));
    EXPECT_EQ(storage()->messages_with_service_id(chat, "poll").size(), 2u);
}

TEST_F(ServiceIdsTest, APollIsKeptAsOneMessageOfTheChatAndUpdatedByEveryFrame) {
    auto client = sign_in();
    connect(client);
    auto peer_socket = connect_peer();
    const std::int64_t chat = local_chat();

    const ordered_json poll = result("server_create_poll", {{"chatId", chat},
                                                            {"question", "Когда?"},
                                                            {"options", {"сейчас", "потом"}},
                                                            {"isMultiple", false},
                                                            {"isAnonymous", false}});
    const std::string poll_id = poll.at("id").get<std::string>();
    EXPECT_EQ(poll.at("my_votes"), json::array());
    const auto kept = storage()->message_with_service_id(chat, "poll", poll_id);
    ASSERT_TRUE(kept);
    const auto created = wait_for_event("poll-update");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->at("chat_id"), chat);
    EXPECT_EQ(created->at("msg_id"), *kept);

    // The peer votes; its frame brings the new count to the same message.
    const HttpResult vote = post_json(server.rest_base(), "/api/v1/polls/" + poll_id + "/vote",
                                      {{"option_indices", {1}}}, peer_token);
    ASSERT_EQ(vote.status, 200) << vote.body;
    ASSERT_TRUE(eventually([&] {
        const auto message = storage()->get_message(*kept);
        return message &&
               json::parse(message->plaintext.value_or("{}")).value("total_votes", 0) == 1;
    }));
    const auto message = *storage()->get_message(*kept);
    EXPECT_EQ(message.content_type, "poll");
    EXPECT_EQ(message.sender_key, user.public_key);
    const json record = json::parse(*message.plaintext);
    EXPECT_EQ(record.at("options").at(1).at("vote_count"), 1);
    EXPECT_EQ(record.at("my_votes"), json::array());
    EXPECT_EQ(storage()->list_messages(chat, 10).size(), 1u);
    EXPECT_EQ(storage()->list_chats().front().last_message, "📊 Когда?");

    // The user's own vote answers the record with the user's choice.
    const ordered_json voted =
        result("server_vote_poll", {{"pollId", poll_id}, {"optionIndices", {0}}});
    EXPECT_EQ(voted.at("my_votes"), json::array({0}));
    EXPECT_EQ(json::parse(*storage()->get_message(*kept)->plaintext).at("my_votes"),
              json::array({0}));
}

}  // namespace
}  // namespace lumora::testing
