/*
 * Runs the group commands against an in-process service and follows a group message from the
 * command to the members. Sending stores one message in the group chat and one outbox row per
 * other member; each row is encrypted for its member and posted to the direct chat with them, and
 * the message's status follows from the state of its rows. Tests call start() first, go_online()
 * when the service should be reached, and run_outbox_pass() after moving the clock to retry
 * waiting rows. Results are read from storage, the shell's events, the log and the service's
 * journal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>

#include "common/log.hpp"
#include "messaging/message_cipher.hpp"
#include "messaging/outbox_worker.hpp"
#include "support/command_fixture.hpp"
#include "support/eventually.hpp"
#include "support/log_capture.hpp"
#include "support/run_coroutine.hpp"
#include "support/scripted_http_server.hpp"
#include "support/service_login.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using testing::eventually;

// The user (seed one) writes to a group of Bob, Carol and Dave through the service.
class GroupCommands : public testing::MessagingCommandTest {
  protected:
    // Runs before the members are destroyed, so the service still exists while the client's tasks
    // finish. A task left running fails the test even if its own checks passed.
    void TearDown() override { EXPECT_TRUE(testing::client_tasks_ended(*app())); }
    void start() {
        start_with_identity();
        for (const Identity* member : {&bob_, &carol_, &dave_}) {
            // The nickname is "nick-" and the first four characters of the key; the member list
            // test rebuilds it the same way.
            Contact contact;
            contact.public_key = member->public_key_base58();
            contact.nickname = "nick-" + contact.public_key.substr(0, 4);
            contact.status = "offline";
            storage()->upsert_contact(contact);
        }
    }
    std::vector<std::string> member_keys() const {
        return {bob_.public_key_base58(), carol_.public_key_base58(), dave_.public_key_base58()};
    }
    std::string create(const std::vector<std::string>& members) {
        return result("create_group", {{"name", "Team"}, {"memberPks", members}})
            .get<std::string>();
    }
    // Logged in with the service, the WebSocket counted as up.
    std::shared_ptr<ServerClient> go_online() {
        auto client = testing::logged_in_client(service_, own_identity());
        // Set before the client is put into the app state, so the app never sees this client as
        // logged in but disconnected.
        client->set_ws_connected(true);
        *app()->app_state().server_client.lock() = client;
        return client;
    }
    // The service's direct chat of the user with the member.
    std::string service_chat_with(ServerClient& client, const Identity& member) {
        // Needs a client that is already logged in, since the request carries its token. Tests use
        // the returned id to build the path on which one member's copy is to be refused.
        const HttpResponse answer = testing::run_coroutine(
            client.send("POST", client.url("/api/v1/chats/direct"),
                        json{{"peer_pk", member.public_key_base58()}}, client.token()));
        return json::parse(answer.body).at("id").get<std::string>();
    }
    // The texts the service was given, by the member who can open them.
    std::multimap<std::string, std::string> delivered_copies() {
        // Counts posts, not acceptances: a copy the service turned away is in the journal too, so
        // a refused and repeated copy counts twice. It is a multimap so that such repeats stay
        // visible.
        std::multimap<std::string, std::string> copies;
        for (const auto& entry : service_.journal()) {
            if (entry.method != "POST" || !entry.target.ends_with("/messages"))
                continue;
            // The content is a string that itself holds the envelope's JSON, hence the second
            // parse.
            const auto envelope =
                envelope_from_json_text(json::parse(entry.body).at("content").get<std::string>());
            for (const Identity* member : {&bob_, &carol_, &dave_}) {
                // Nothing in the request is used to tell whose copy it is, so each member's key is
                // tried. A key that does not fit throws Error, and the loop goes on to the next
                // member.
                try {
                    const auto opened = decrypt_message(member->signing_key(), envelope);
                    copies.emplace(member->public_key_base58(),
                                   std::string(opened.begin(), opened.end()));
                } catch (const Error&) {
                }
            }
        }
        return copies;
    }
    std::vector<StoredMessage> group_chat(const std::string& group_id) {
        auto storage = this->storage();
        // value() throws for a group without a chat, so call this only while the chat exists.
        return storage->list_messages(storage->find_group_chat(group_id).value(), -1);
    }
    // Returns the first text message and passes over system lines. The tests send at most one text
    // per group, so there is no doubt which one is meant.
    StoredMessage group_message(const std::string& group_id) {
        for (const auto& message : group_chat(group_id))
            if (message.content_type == "text")
                return message;
        throw std::runtime_error("no group message");
    }
    std::vector<OutboxItem> rows(const std::string& status) {
        return storage()->list_outbox(status, 100);
    }
    std::size_t events(const std::string& name, const json& payload) {
        std::size_t count = 0;
        // The whole payload must be equal, so an event with an extra or missing field is not
        // counted.
        for (const auto& event : shell_->events())
            count += event.name == name && event.payload == payload ? 1 : 0;
        return count;
    }

    devserver::DevServer service_{testing::quiet_service_options()};
    const Identity bob_ = testing::identity_from_seed(testing::seed_two);
    const Identity carol_ = testing::identity_from_seed(testing::seed_three);
    // A new key on every run, so the sort order of the three keys is not fixed. Tests that compare
    // lists of targets sort both sides first.
    const Identity dave_ = Identity::generate();
};

TEST_F(GroupCommands, ANewGroupNamesItsMembersAndIsAnnouncedToTheService) {
    start();
    // Bob gets a local name, which must win over his nickname in the member list; Dave is blocked
    // and must still be a member, but without a name.
    storage()->update_contact_local(bob_.public_key_base58(), std::string("Бобби"), std::nullopt,
                                    false, false);
    storage()->update_contact_local(dave_.public_key_base58(), std::nullopt, std::nullopt, false,
                                    true);
    go_online();
    std::vector<std::string> asked = member_keys();
    // The user's own key is among those asked for, yet the list below has four members and not
    // five: the creator is not added twice.
    asked.push_back(own_key());
    const std::string group_id = create(asked);
    // The id must be a random (version 4) UUID in lower case: the third group starts with 4 and
    // the fourth with 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(
        group_id,
        std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << group_id;
    // An empty member list is accepted too, and each call makes a new id.
    EXPECT_NE(create({}), group_id);

    const json members = result("get_group_members", {{"groupId", group_id}});
    ASSERT_EQ(members.size(), 4u);
    const std::vector<std::pair<std::string, std::string>> expected{
        {own_key(), "me"},
        {bob_.public_key_base58(), "Бобби"},
        {carol_.public_key_base58(), "nick-" + carol_.public_key_base58().substr(0, 4)},
        {dave_.public_key_base58(), ""}};  // blocked: not in the contact list
    // The order is checked as well: the creator comes first and is the only admin, then the
    // members as they were asked for.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(members[i]["public_key"], expected[i].first) << i;
        EXPECT_EQ(members[i]["nickname"], expected[i].second) << i;
        EXPECT_EQ(members[i]["is_admin"], i == 0) << i;
    }
    const auto chats = storage()->list_chats();
    ASSERT_FALSE(chats.empty());
    EXPECT_TRUE(std::any_of(chats.begin(), chats.end(), [&](const Chat& chat) {
        return chat.group_id == group_id && chat.group_name == "Team";
    }));

    // The announcement is made in the background, so the journal is polled. The second group is
    // announced too, which is why the body is compared and not just the path; it carries the
    // members as asked, own key included.
    ASSERT_TRUE(eventually([&] {
        for (const auto& entry : service_.journal())
            if (entry.target == "/api/v1/chats/group" &&
                json::parse(entry.body) == json{{"members", asked}, {"name", "Team"}})
                return true;
        return false;
    }));
}

TEST_F(GroupCommands, TheServicesGroupAnswerIsReadStrictlyAndOnlyLogged) {
    struct Case {
        std::string status_line;
        std::string body;
        std::string logged;  // empty: accepted, nothing logged
    };
    // The id may stand under data or at the top level. In the third case the top-level id is a
    // number, and the good id under data does not make up for it.
    const std::vector<Case> cases{
        {"200 OK", R"({"data":{"id":"g-1"}})", ""},
        {"200 OK", R"({"id":"g-2"})", ""},
        {"200 OK", R"({"id":5,"data":{"id":"g-3"}})", "No group id in response"},
        {"200 OK", R"({"data":{}})", "No group id in response"},
        {"500 Internal Server Error", "boom", "Create group error: boom"},
        {"200 OK", "not json", "Parse group: "},
    };
    testing::LogCapture logs({log::lib()});
    start();
    testing::ScriptedHttpServer scripted;
    ServerClientOptions options = testing::service_client_options(service_);
    // Only the REST calls go to the scripted server; the other options still come from the
    // development service.
    options.rest_base = scripted.base();
    auto client = std::make_shared<ServerClient>(options);
    client->set_session("token-1", own_key());
    *app()->app_state().server_client.lock() = client;
    // Drops the test's own reference, leaving the client to the app state.
    client.reset();
    std::size_t logged = 0;
    for (const auto& c : cases) {
        // The answer has to be queued before the group is created, because creating it sends the
        // request.
        scripted.answer_next(c.status_line, c.body);
        const std::string group_id = create(member_keys());
        // The log is complete for this case only once the tasks have ended. Read earlier, an
        // accepted case would pass without proving anything.
        ASSERT_TRUE(testing::client_tasks_ended(*app())) << c.body;
        const auto messages = logs.messages("lumoramsg_lib");
        if (c.logged.empty()) {
            EXPECT_EQ(messages.size(), logged) << c.body;
            continue;
        }
        // The first two cases log nothing and the other four add one line each, so the expected
        // total goes 1, 2, 3, 4.
        ASSERT_EQ(messages.size(), ++logged) << c.body;
        // The line names the id that create returned: the group exists locally whatever the
        // service answers, and the command itself does not fail.
        EXPECT_TRUE(messages.back().starts_with("Server create_group failed for " + group_id +
                                                ": " + c.logged))
            << messages.back();
    }
    const auto requests = scripted.requests();
    // One request per case, so a failed announcement is not repeated.
    ASSERT_EQ(requests.size(), cases.size());
    EXPECT_EQ(json::parse(requests[0].body), (json{{"members", member_keys()}, {"name", "Team"}}));
}

TEST_F(GroupCommands, OnlineEveryOtherMemberGetsAnOwnCopyAndTheMessageIsSentOnceAllAccepted) {
    start();
    const std::string group_id = create(member_keys());
    go_online();
    EXPECT_EQ(result("send_group_message", {{"groupId", group_id}, {"text", "всем привет"}}),
              nullptr);
    const StoredMessage stored = group_message(group_id);
    EXPECT_EQ(stored.content, "всем привет");
    EXPECT_EQ(stored.sender_key, own_key());
    // The command returns before the copies are accepted, so the status is awaited. It becomes
    // "sent" when the last of the three rows is done.
    ASSERT_TRUE(eventually([&] { return group_message(group_id).status == "sent"; }));
    const json sent{{"msg_id", stored.id}, {"status", "sent"}, {"chat_id", stored.chat_id}};
    ASSERT_TRUE(eventually([&] { return events("outbox-updated", sent) == 1; }));
    EXPECT_EQ(rows("sent").size(), 3u);
    EXPECT_TRUE(rows("queued").empty());

    // Three copies in all and one for each member, so nobody got a second one and the user got
    // none.
    const auto copies = delivered_copies();
    ASSERT_EQ(copies.size(), 3u);
    for (const std::string& member : member_keys()) {
        ASSERT_EQ(copies.count(member), 1u) << member;
        EXPECT_EQ(copies.find(member)->second, "всем привет");
    }
}

TEST_F(GroupCommands, OfflineCopiesWaitAsDirectRowsAndGoOutWhenConnected) {
    start();
    const std::string group_id = create(member_keys());
    result("send_group_message", {{"groupId", group_id}, {"text", "later"}});
    const StoredMessage stored = group_message(group_id);
    EXPECT_EQ(stored.status, "queued");
    std::vector<std::string> targets;
    // The rows look like those of direct messages, with the member's key as target. The shared
    // msg_id is what ties the three copies to the one group message.
    for (const auto& row : rows("queued")) {
        EXPECT_EQ(row.kind, "direct");
        EXPECT_EQ(row.content_type, "text");
        EXPECT_EQ(row.msg_id, stored.id);
        targets.push_back(row.target);
    }
    std::sort(targets.begin(), targets.end());
    std::vector<std::string> expected = member_keys();
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(targets, expected);
    EXPECT_EQ(storage()->find_group_chat(group_id).has_value(), true);
    EXPECT_EQ(storage()->list_chats().front().last_message, "Вы: later");

    run_outbox_pass(app());  // still offline: put off
    EXPECT_EQ(rows("queued").size(), 3u);
    go_online();
    // The pass without a connection put the rows off, so the test clock must move on before the
    // next pass will take them up.
    sleeper_->advance(std::chrono::seconds(2));
    run_outbox_pass(app());
    ASSERT_TRUE(eventually([&] { return group_message(group_id).status == "sent"; }));
    EXPECT_EQ(delivered_copies().size(), 3u);
}

TEST_F(GroupCommands, AnEditWhileQueuedReachesEveryMemberWithTheNewText) {
    start();
    const std::string group_id = create(member_keys());
    result("send_group_message", {{"groupId", group_id}, {"text", "old words"}});
    const StoredMessage stored = group_message(group_id);
    // The chatId is given as 0 and the edit still has to work, so the message is found by its
    // msgId.
    result("edit_message_cmd", {{"msgId", stored.id}, {"chatId", 0}, {"newText", "new words"}});

    go_online();
    sleeper_->advance(std::chrono::seconds(2));
    run_outbox_pass(app());
    ASSERT_TRUE(eventually([&] { return group_message(group_id).status == "sent"; }));
    std::multimap<std::string, std::string> expected;
    for (const std::string& member : member_keys())
        expected.emplace(member, "new words");
    // Equality of the whole map also shows that the old words were never posted to anyone.
    EXPECT_EQ(delivered_copies(), expected);
}

TEST_F(GroupCommands, AMemberCopyStillWaitingKeepsTheMessageQueued) {
    start();
    const std::string group_id = create(member_keys());
    auto client = go_online();
    // Only the next post to Carol's direct chat gets the 503; the copies for Bob and Dave are
    // answered as usual.
    service_.script_next("POST",
                         "/api/v1/chats/" + service_chat_with(*client, carol_) + "/messages",
                         {503, R"({"error":"busy"})"});
    result("send_group_message", {{"groupId", group_id}, {"text", "hi"}});
    // A 503 counts as temporary: Carol's row goes back to "queued" while the other two are
    // finished, and one waiting row is enough to keep the message from being "sent".
    ASSERT_TRUE(eventually([&] { return rows("sent").size() == 2 && rows("queued").size() == 1; }));
    EXPECT_EQ(rows("queued").at(0).target, carol_.public_key_base58());
    EXPECT_EQ(group_message(group_id).status, "queued");

    sleeper_->advance(std::chrono::seconds(2));
    run_outbox_pass(app());
    ASSERT_TRUE(eventually([&] { return group_message(group_id).status == "sent"; }));
    // Posted twice: turned away busy, then accepted.
    EXPECT_EQ(delivered_copies().count(carol_.public_key_base58()), 2u);
    EXPECT_EQ(rows("sent").size(), 3u);
}

TEST_F(GroupCommands, ACopyGivenUpFailsTheMessageWhileTheOthersArrive) {
    testing::LogCapture logs({log::lib()});
    start();
    const std::string group_id = create(member_keys());
    auto client = go_online();
    // Unlike the 503 in the test before, a 403 is final: the row is given up instead of queued
    // again.
    service_.script_next("POST",
                         "/api/v1/chats/" + service_chat_with(*client, carol_) + "/messages",
                         {403, R"({"error":"no"})"});
    result("send_group_message", {{"groupId", group_id}, {"text", "hi"}});
    const StoredMessage stored = group_message(group_id);
    // The copies finish independently, so the two accepted rows and the failed message are awaited
    // separately.
    ASSERT_TRUE(eventually([&] { return rows("sent").size() == 2; }));
    ASSERT_TRUE(eventually([&] { return group_message(group_id).status == "failed"; }));
    const json failed{{"msg_id", stored.id}, {"status", "failed"}, {"chat_id", stored.chat_id}};
    ASSERT_TRUE(eventually([&] { return events("outbox-updated", failed) == 1; }));
    EXPECT_TRUE(rows("queued").empty());
    std::vector<std::string> accepted;
    for (const auto& row : rows("sent"))
        accepted.push_back(row.target);
    std::sort(accepted.begin(), accepted.end());
    std::vector<std::string> others{bob_.public_key_base58(), dave_.public_key_base58()};
    std::sort(others.begin(), others.end());
    EXPECT_EQ(accepted, others);
    // Refused once, Carol's copy is never posted again.
    sleeper_->advance(std::chrono::hours(1));
    run_outbox_pass(app());
    const auto copies = delivered_copies();
    EXPECT_EQ(copies.count(bob_.public_key_base58()), 1u);
    EXPECT_EQ(copies.count(dave_.public_key_base58()), 1u);
    EXPECT_EQ(copies.count(carol_.public_key_base58()), 1u);
    const auto messages = logs.messages("lumoramsg_lib");
    // The message's status does not say who missed it; the log line does, with the service's
    // status and body.
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "Group msg send error to " + carol_.public_key_base58() +
                            ": Send message error 403 Forbidden: {\"error\":\"no\"}"),
              messages.end());
}

TEST_F(GroupCommands, SendingNeedsTheIdentityAndAKnownGroup) {
    // The profile is there but the key pair is not: creating a group still works, and only sending
    // is refused.
    start_with_profile_only(Profile{"me", own_key()});
    const std::string group_id = create(member_keys());
    EXPECT_EQ(failure("send_group_message", {{"groupId", group_id}, {"text", "x"}}), "No keypair");
    EXPECT_EQ(failure("send_group_message", {{"groupId", "no-such-group"}, {"text", "x"}}),
              "Group chat not found");
    // Both refusals must come before anything is written, or a message that can never go out would
    // stay in the chat.
    EXPECT_TRUE(group_chat(group_id).empty());
    EXPECT_TRUE(rows("queued").empty());
}

TEST_F(GroupCommands, SendingWithoutAProfileIsRefused) {
    start_without_identity();
    const std::string group_id = create(member_keys());
    // Without a profile the answer is "No identity"; "No keypair" is kept for a profile whose keys
    // are absent.
    EXPECT_EQ(failure("send_group_message", {{"groupId", group_id}, {"text", "x"}}), "No identity");
    EXPECT_TRUE(group_chat(group_id).empty());
}

TEST_F(GroupCommands, AGroupOfOnlyTheUserIsSentAtOnce) {
    start();
    const std::string group_id = create({});
    go_online();
    result("send_group_message", {{"groupId", group_id}, {"text", "note to self"}});
    // There are no other members and so no copies to wait for. The status is therefore read
    // directly, without polling.
    const StoredMessage stored = group_message(group_id);
    EXPECT_EQ(stored.status, "sent");
    // Told to every window, as a direct send is.
    EXPECT_EQ(events("message-sent", {{"chat_id", stored.chat_id}, {"msg_id", stored.id}}), 1u);
    EXPECT_TRUE(rows("queued").empty());
    EXPECT_TRUE(rows("sending").empty());
}

TEST_F(GroupCommands, LeavingKeepsTheChatAndDissolvingNeedsTheAdmin) {
    start();
    const std::string own_group = create(member_keys());
    const std::int64_t chat = storage()->find_group_chat(own_group).value();
    // A group someone else made, where the user is a plain member.
    const std::string their_group = "11111111-2222-4333-8444-555555555555";
    // Built through the storage, because create_group would make the user its admin.
    storage()->get_or_create_group_chat(their_group, "Theirs");
    storage()->add_group_member(their_group, bob_.public_key_base58(), "bob", true);
    storage()->add_group_member(their_group, own_key(), "me", false);

    EXPECT_EQ(failure("delete_group", {{"groupId", their_group}}), "Not group admin");
    EXPECT_TRUE(storage()->find_group_chat(their_group).has_value());
    result("leave_group", {{"groupId", their_group}});
    // Looking the chat up after leaving also shows that it was kept.
    EXPECT_EQ(events("group-left", {{"chat_id", *storage()->find_group_chat(their_group)},
                                    {"group_id", their_group}}),
              1u);
    const auto left = group_chat(their_group);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].content, "me покинул(а) чат");
    EXPECT_EQ(left[0].content_type, "system");
    // Of the two members only Bob remains; the user's own entry is gone.
    EXPECT_EQ(storage()->list_group_members(their_group).size(), 1u);

    // Leaving a group that has no chat here is not an error: the event is still sent, with a null
    // chat_id.
    result("leave_group", {{"groupId", "no-chat"}});
    EXPECT_EQ(events("group-left", {{"chat_id", nullptr}, {"group_id", "no-chat"}}), 1u);

    result("delete_group", {{"groupId", own_group}});
    EXPECT_EQ(events("group-dissolved", {{"group_id", own_group}}), 1u);
    EXPECT_FALSE(storage()->find_group_chat(own_group).has_value());
    EXPECT_TRUE(storage()->list_group_members(own_group).empty());
    // Uses the chat id noted at the start, since the group can no longer be looked up by now.
    for (const Chat& listed : storage()->list_chats())
        EXPECT_NE(listed.id, chat);
}

TEST_F(GroupCommands, DissolvingDropsTheCopiesStillWaiting) {
    start();
    const std::string group_id = create(member_keys());
    result("send_group_message", {{"groupId", group_id}, {"text", "before the end"}});
    // Makes sure there is something to drop, or the empty queue below would prove nothing.
    ASSERT_EQ(rows("queued").size(), 3u);
    result("delete_group", {{"groupId", group_id}});
    EXPECT_TRUE(rows("queued").empty());

    // With a connection and the wait over, any row that had survived would now be sent.
    go_online();
    sleeper_->advance(std::chrono::seconds(2));
    run_outbox_pass(app());
    EXPECT_TRUE(rows("sending").empty());
    EXPECT_TRUE(rows("sent").empty());
}

}  // namespace
}  // namespace lumora
