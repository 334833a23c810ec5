/*
 * Plays several members against a running test service and checks that what one of them does
 * reaches the others. The user acts through the app's commands, while the peer and the outsider
 * use plain HTTP requests and their own sockets. Changes are followed in both directions: as
 * frames on the peer's socket, and as events that the app passes to its page. The sockets are
 * opened before the action under test, and an absence is checked after a frame that did arrive or
 * by counting events, so that silence means something.
 */
#include <gtest/gtest.h>

#include "org_workspace_fixture.hpp"

namespace lumora::testing {
namespace {

using nlohmann::json;

TEST_F(OrgWorkspaceTest, AMessageReachesTheOtherMemberAndNoOutsider) {
    create_org_with_peer();
    auto peer_socket = connect_peer();
    auto outsider_socket = connect_outsider();

    const auto sent = result("server_send_org_message", {{"orgId", org_id},
                                                         {"channelId", channel_id},
                                                         {"content", "привет"},
                                                         {"contentType", "text"}});
    // The sender is not among the arguments; the service fills it in from the session.
    EXPECT_EQ(sent.at("sender_pk"), user.public_key);
    const auto frame = next_event(*peer_socket, "org_message");
    // The frame may be missing, so this has to be an ASSERT: the lines below dereference it.
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->at("id"), sent.at("id"));
    EXPECT_EQ(frame->at("content"), "привет");
    EXPECT_EQ(frame->at("channel_id"), channel_id);
    // Checked once the peer has its frame, so the message is known to have been sent out by then.
    EXPECT_FALSE(receives(*outsider_socket, "org_message"));

    // The peer reads it back; the outsider is refused.
    const HttpResult listed = get(server.rest_base(), channel_path() + "/messages", peer_token);
    ASSERT_EQ(listed.status, 200);
    EXPECT_EQ(listed.json().at("data").at(0).at("id"), sent.at("id"));
    EXPECT_EQ(get(server.rest_base(), channel_path() + "/messages", outsider_token).status, 403);
}

// `mine` depends on who is reading. One reaction by the user must read true in the user's own
// answer and false in the frame sent to the peer, so the same list cannot simply be forwarded to
// both.
TEST_F(OrgWorkspaceTest, ReactionsSayMineToEachMemberOwnWay) {
    create_org_with_peer();
    auto peer_socket = connect_peer();
    const std::string message = result("server_send_org_message", {{"orgId", org_id},
                                                                   {"channelId", channel_id},
                                                                   {"content", "x"},
                                                                   {"contentType", "text"}})
                                    .at("id")
                                    .get<std::string>();
    const json args{
        {"orgId", org_id}, {"channelId", channel_id}, {"messageId", message}, {"emoji", "👍"}};

    EXPECT_EQ(result("server_react_org_message", args),
              json::parse(R"([{"emoji":"👍","count":1,"mine":true}])"));
    const auto frame = next_event(*peer_socket, "org_reaction");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->at("reactions"), json::parse(R"([{"emoji":"👍","count":1,"mine":false}])"));

    // When the count falls to zero the emoji's entry goes away, leaving an empty list and not an
    // entry with count 0.
    EXPECT_EQ(result("server_unreact_org_message", args), json::array());
}

TEST_F(OrgWorkspaceTest, TasksFilesAndEventsOfOneMemberAreSeenByTheOther) {
    create_org_with_peer();
    auto peer_socket = connect_peer();

    const auto task =
        result("server_create_org_task", {{"orgId", org_id},
                                          {"channelId", channel_id},
                                          {"payload", {{"title", "Отчёт"}, {"priority", "high"}}}});
    const auto task_frame = next_event(*peer_socket, "org_task_created");
    ASSERT_TRUE(task_frame);
    EXPECT_EQ(task_frame->at("id"), task.at("id"));
    EXPECT_EQ(task_frame->at("status"), "todo");

    const auto event =
        result("server_create_org_calendar_event", {{"orgId", org_id},
                                                    {"payload",
                                                     {{"title", "Созвон"},
                                                      {"start_at", "2026-12-18T10:00:00.000Z"},
                                                      {"end_at", "2026-12-18T11:00:00.000Z"},
                                                      {"is_all_day", false},
                                                      {"attendee_pks", {peer.public_key}}}}});
    // The creator counts as having accepted without being listed in attendee_pks, whereas the
    // invited peer starts as pending in its own frame below.
    EXPECT_EQ(event.at("my_status"), "accepted");
    const auto event_frame = next_event(*peer_socket, "org_calendar_created");
    ASSERT_TRUE(event_frame);
    EXPECT_EQ(event_frame->at("my_status"), "pending");

    // The peer answers; the user's calendar shows it.
    const HttpResult answered = post_json(
        server.rest_base(),
        "/api/v1/orgs/" + org_id + "/calendar/" + event.at("id").get<std::string>() + "/rsvp",
        {{"status", "declined"}}, peer_token);
    ASSERT_EQ(answered.status, 200) << answered.body;
    const auto calendar = result("server_list_org_calendar", {{"orgId", org_id}});
    ASSERT_EQ(calendar.size(), 1u);
    // The attendees are searched by key, so the test does not depend on their order or on who else
    // is in the list.
    bool declined = false;
    for (const auto& attendee : calendar.at(0).at("attendees"))
        declined |=
            attendee.at("user_pk") == peer.public_key && attendee.at("status") == "declined";
    EXPECT_TRUE(declined);

    // The peer's activity shows the user's task and event, unread until marked.
    const HttpResult activity =
        get(server.rest_base(), "/api/v1/orgs/" + org_id + "/activity", peer_token);
    // Two entries, one for the task and one for the event.
    ASSERT_EQ(activity.json().at("data").size(), 2u);
    EXPECT_EQ(activity.json().at("data").at(0).at("is_read"), false);
}

// Typing is a passing signal, so the command answers null whether or not it could be delivered.
// The test runs it in three states: with the live connection down, with it up, and with no client
// at all.
TEST_F(OrgWorkspaceTest, TypingCarriesTheSenderKeyTheServiceKnows) {
    create_org_with_peer();
    // A copy of the client is taken so that connect() can be called on it later, after the first
    // typing command has run without a connection.
    auto client = app.app->app_state().server_client.copy();
    // Down: answered, and nothing kept for later.
    EXPECT_EQ(result("server_send_org_typing", {{"orgId", org_id},
                                                {"channelId", channel_id},
                                                {"isTyping", true},
                                                {"nickname", "early"}}),
              nullptr);
    connect(client);
    auto peer_socket = connect_peer();
    auto outsider_socket = connect_outsider();

    EXPECT_EQ(result("server_send_org_typing", {{"orgId", org_id},
                                                {"channelId", channel_id},
                                                {"isTyping", true},
                                                {"nickname", "Мария"}}),
              nullptr);
    const auto frame = next_event(*peer_socket, "org_typing");
    ASSERT_TRUE(frame);
    // The whole frame is compared, so an extra field would fail too. The nickname also shows that
    // this is the second signal: had "early" been queued while the connection was down, it would
    // have come first. The sender key is not an argument and is added on the way.
    EXPECT_EQ(*frame, (json{{"org_id", org_id},
                            {"channel_id", channel_id},
                            {"is_typing", true},
                            {"nickname", "Мария"},
                            {"sender_pk", user.public_key}}));
    EXPECT_FALSE(receives(*outsider_socket, "org_typing"));

    *app.app->app_state().server_client.lock() = nullptr;
    // Typing without a client still answers null, unlike the REST commands and the meeting signal,
    // which fail with "Not connected".
    EXPECT_EQ(
        result(
            "server_send_org_typing",
            {{"orgId", org_id}, {"channelId", channel_id}, {"isTyping", false}, {"nickname", "x"}}),
        nullptr);
}

// Follows one meeting through both directions of signalling. The user starts it by command and the
// peer joins by HTTP; after that an offer goes to the peer, an answer comes back, and a chat line
// is broadcast.
TEST_F(OrgWorkspaceTest, MeetingSignalsPassBetweenParticipantsBothWays) {
    create_org_with_peer();
    auto client = app.app->app_state().server_client.copy();
    connect(client);
    auto peer_socket = connect_peer();
    const std::string meeting =
        result("server_start_meeting", {{"orgId", org_id}, {"channelId", channel_id}})
            .at("id")
            .get<std::string>();
    const HttpResult joined =
        post_json(server.rest_base(), "/api/v1/orgs/" + org_id + "/meetings/" + meeting + "/join",
                  json::object(), peer_token);
    ASSERT_EQ(joined.status, 200) << joined.body;
    EXPECT_EQ(joined.json().at("data").at("participants").size(), 2u);
    // Waits until the app has heard of the peer joining, so the signals below start from a meeting
    // that both sides know about.
    ASSERT_TRUE(wait_for_event("org-meeting-update"));

    const json offer{{"type", "offer"}, {"sdp", "v=0"}};
    EXPECT_EQ(result("server_send_meeting_signal", {{"orgId", org_id},
                                                    {"meetingId", meeting},
                                                    {"signalType", "offer"},
                                                    {"toPk", peer.public_key},
                                                    {"data", offer}}),
              nullptr);
    const auto frame = next_event(*peer_socket, "org_meeting_offer");
    ASSERT_TRUE(frame);
    // The command names only the receiver; the peer learns who sent the offer from the added
    // from_pk, which it needs in order to answer.
    EXPECT_EQ(frame->at("from_pk"), user.public_key);
    EXPECT_EQ(frame->at("data"), offer);

    // The peer's answer reaches the user's page as a meeting signal.
    peer_socket->send_text(json{{"type", "org_meeting_answer"},
                                {"payload",
                                 {{"org_id", org_id},
                                  {"meeting_id", meeting},
                                  {"to_pk", user.public_key},
                                  {"data", {{"type", "answer"}}}}}}
                               .dump());
    // The app passes the frame on under the one event name "org-meeting-signal", so the page has
    // to tell offers from answers by `type`.
    const auto signal = wait_for_event("org-meeting-signal");
    ASSERT_TRUE(signal);
    EXPECT_EQ(signal->at("type"), "org_meeting_answer");
    EXPECT_EQ(signal->at("payload").at("from_pk"), peer.public_key);

    // A chat line names its sender by the key the service knows, whatever it claims.
    EXPECT_EQ(result("server_send_meeting_broadcast",
                     {{"orgId", org_id},
                      {"meetingId", meeting},
                      {"msgType", "org_meeting_chat"},
                      {"payload", {{"text", "hi"}, {"from_pk", "forged"}, {"from_name", "x"}}}}),
              nullptr);
    const auto chat = next_event(*peer_socket, "org_meeting_chat");
    ASSERT_TRUE(chat);
    // The payload claimed "forged" as its from_pk. The key to rely on is sender_pk, which holds
    // the user's real key.
    EXPECT_EQ(chat->at("sender_pk"), user.public_key);
    EXPECT_EQ(chat->at("text"), "hi");
    // find() returning 0 means that the text starts with "type must be"; a text without it gives
    // npos and fails. The message type is limited to a known set, so an unknown one is refused.
    EXPECT_EQ(failure("server_send_meeting_broadcast", {{"orgId", org_id},
                                                        {"meetingId", meeting},
                                                        {"msgType", "org_meeting_other"},
                                                        {"payload", json::object()}})
                  .find("type must be"),
              0u);

    *app.app->app_state().server_client.lock() = nullptr;
    // A signal that cannot be sent is an error for the caller, while a lost typing notice is not.
    EXPECT_EQ(failure("server_send_meeting_signal", {{"orgId", org_id},
                                                     {"meetingId", meeting},
                                                     {"signalType", "ice"},
                                                     {"toPk", peer.public_key},
                                                     {"data", nullptr}}),
              "Not connected");
}

// Builds its organisation by hand, without create_org_with_peer(), because the peer's joining is
// the very thing to be watched and has to happen after the user is connected.
TEST_F(OrgWorkspaceTest, AMemberWhoJoinsIsAnnouncedToTheOthersOnce) {
    connect(sign_in());
    org_id = result("server_create_org", {{"name", "Acme"}, {"description", ""}, {"avatarUrl", ""}})
                 .at("id")
                 .get<std::string>();
    // The invite's token is used twice below, first for the real join and then for the repeated
    // one, so it has to stay valid after its first use.
    const std::string token = result("server_create_org_invite",
                                     {{"orgId", org_id}, {"role", "guest"}, {"expiresIn", 24}})
                                  .at("token")
                                  .get<std::string>();
    auto outsider_socket = connect_outsider();
    ASSERT_EQ(
        post_json(server.rest_base(), "/api/v1/orgs/join", {{"token", token}}, peer_token).status,
        200);

    const auto joined = wait_for_event("org-member-joined");
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->at("org_id"), org_id);
    EXPECT_EQ(joined->at("member").at("user_pk"), peer.public_key);
    EXPECT_EQ(joined->at("member").at("role"), "guest");
    // The count already includes the newcomer: the user who created the organisation and the peer
    // make 2.
    EXPECT_EQ(joined->at("member_count"), 2);
    EXPECT_FALSE(receives(*outsider_socket, "org_member_joined"));

    // Joining again changes nothing and is not announced: the peer's typing, sent after it,
    // arrives with no second announcement before it.
    ASSERT_EQ(
        post_json(server.rest_base(), "/api/v1/orgs/join", {{"token", token}}, peer_token).status,
        200);
    // The peer's socket is needed only now, to send the typing notice that marks the end of the
    // wait.
    auto peer_socket = connect_peer();
    // A new organisation already has a team with a channel in it, and the first of them serves for
    // the typing notice.
    channel_id = result("server_get_org_teams", {{"orgId", org_id}})
                     .at(0)
                     .at("channels")
                     .at(0)
                     .at("id")
                     .get<std::string>();
    peer_socket->send_text(json{
        {"type", "org_typing"},
        {"payload",
         {{"org_id", org_id}, {"channel_id", channel_id}, {"is_typing", true}, {"nickname", "x"}}}}
                               .dump());
    // The notice works as a marker. Once it has arrived, a second announcement would have arrived
    // before it, so no fixed delay is needed to prove that there was none.
    ASSERT_TRUE(wait_for_event("org-typing"));
    std::size_t announced = 0;
    // Goes through all the events the shell has recorded, including the one already waited for
    // above, so the expected total is 1 and not 0.
    for (const auto& event : app.shell->events())
        announced += event.name == "org-member-joined" ? 1 : 0;
    EXPECT_EQ(announced, 1u);
}

TEST_F(OrgWorkspaceTest, AMessageCarriesTheCountOfItsThreadsReplies) {
    create_org_with_peer();
    auto peer_socket = connect_peer();
    const json channel{{"orgId", org_id}, {"channelId", channel_id}};
    // The channel's two ids are copied into each set of arguments and update() adds the rest, so
    // `channel` itself stays unchanged for the next use.
    json message = channel;
    message.update({{"content", "вопрос"}, {"contentType", "text"}});
    const std::string parent =
        result("server_send_org_message", message).at("id").get<std::string>();
    // Waits for the frame of the parent message, so the peer has received it before the replies
    // are sent.
    ASSERT_TRUE(next_event(*peer_socket, "org_message"));
    json page = channel;
    page.update({{"limit", 50}, {"offset", 0}});
    // Without replies the key is missing altogether, so a reader has to treat its absence as zero.
    EXPECT_FALSE(result("server_get_org_messages", page).at(0).contains("reply_count"));

    for (const char* reply : {"первый", "второй"}) {
        json answer = channel;
        answer.update({{"threadId", parent}, {"content", reply}});
        result("server_send_thread_message", answer);
    }
    std::optional<json> updated;
    // The replies can produce an update each, the first with a count of 1, so the loop reads on
    // until it sees 2. It stops after four tries, and a try that yields no frame uses one up. The
    // test of `updated` comes before the access, because the value is empty at the start and after
    // such a try.
    for (int frames = 0; frames < 4 && (!updated || updated->at("reply_count") != 2); ++frames)
        updated = next_event(*peer_socket, "org_message_updated");
    ASSERT_TRUE(updated);
    // The update concerns the parent message and carries its id, not the id of the reply that
    // caused it.
    EXPECT_EQ(updated->at("id"), parent);
    EXPECT_EQ(updated->at("reply_count"), 2);
    const auto listed = result("server_get_org_messages", page);
    // The two replies are not listed in the channel beside their parent, so the size stays at 1;
    // they show there only through the count.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.at(0).at("reply_count"), 2);
}

}  // namespace
}  // namespace lumora::testing
