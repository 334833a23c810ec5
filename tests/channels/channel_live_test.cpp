/*
 * Checks how live channel traffic reaches the page, first through the service and then with
 * hand-made frames. The fixture connects the user, has the peer create a channel and keeps the
 * peer's socket open, so the first test can subscribe, post and unsubscribe while watching both
 * sides. The second test bypasses the service and hands frames straight to the app's dispatcher;
 * whatever is accepted shows up as an event in the shell.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/http_client.hpp"
#include "support/service_fixture.hpp"

namespace lumora::testing {
namespace {

using nlohmann::json;

// A channel of the peer, to which the user subscribes while both are connected.
class ChannelLiveTest : public ServiceCommandTest {
  protected:
    void SetUp() override {
        connect(sign_in());
        const HttpResult created =
            post_json(server.rest_base(), "/api/v1/channels",
                      {{"name", "Новости"}, {"description", ""}}, peer_token);
        // A failure here leaves SetUp and gtest then skips the test body, so no test runs before
        // peer_socket is assigned.
        ASSERT_EQ(created.status, 200);
        channel_id = created.json().at("data").at("id").get<std::string>();
        peer_socket = connect_peer();
    }

    void dispatch(const json& frame) { app.app->frames().dispatch(app.app, frame.dump()); }
    // Counts over all events the shell holds, so a check for zero has to come before a valid frame
    // is dispatched.
    std::size_t events_named(const std::string& name) const {
        std::size_t count = 0;
        for (const auto& event : app.shell->events())
            count += event.name == name ? 1 : 0;
        return count;
    }

    std::string channel_id;
    std::unique_ptr<TestSocket> peer_socket;
};

TEST_F(ChannelLiveTest, TheOwnerHearsTheCountAndTheSubscriberThePost) {
    result("server_subscribe_channel", {{"channelId", channel_id}});
    const auto count = next_signal(*peer_socket);
    ASSERT_TRUE(count);
    // The whole frame is compared, so an extra member fails the test just as a wrong count does.
    EXPECT_EQ(*count, json({{"type", "channel_subscribers"},
                            {"payload", {{"channel_id", channel_id}, {"subscriber_count", 1}}}}));

    const HttpResult posted =
        post_json(server.rest_base(), "/api/v1/channels/" + channel_id + "/posts",
                  {{"content", "первая запись"}, {"content_type", "text"}}, peer_token);
    ASSERT_EQ(posted.status, 200);
    const auto post = wait_for_event("channel-post");
    ASSERT_TRUE(post);
    EXPECT_EQ(*post, posted.json().at("data"));
    // The user changed the count itself: the service tells only the others.
    EXPECT_EQ(events_named("channel-subscribers"), 0u);

    result("server_unsubscribe_channel", {{"channelId", channel_id}});
    const auto left = next_signal(*peer_socket);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->at("payload").at("subscriber_count"), 0);
}

TEST_F(ChannelLiveTest, AFrameThatIsNoPostOrCountNeverReachesThePage) {
    // The complete post from which the two damaged ones are made. Its markup is plain content and
    // has to arrive unchanged.
    const json post = {{"id", "p1"},        {"channel_id", "c1"},        {"channel_name", "N"},
                       {"author_pk", "pk"}, {"content", "<b>x</b>"},     {"content_type", "text"},
                       {"view_count", 0},   {"created_at", "2026-01-01"}};
    json without_content = post;
    without_content.erase("content");
    json fractional_views = post;
    fractional_views["view_count"] = 1.5;
    // A refused frame throws out of its handler, which the connection logs and reads on.
    for (const json& refused : {without_content, fractional_views, json("p1"), json(nullptr)})
        EXPECT_ANY_THROW(dispatch({{"type", "channel_post"}, {"payload", refused}})) << refused;
    // One broken rule per frame: a negative count, an empty channel id, a count given as a string.
    for (const json& refused : {json{{"channel_id", "c1"}, {"subscriber_count", -1}},
                                json{{"channel_id", ""}, {"subscriber_count", 2}},
                                json{{"channel_id", "c1"}, {"subscriber_count", "2"}}})
        EXPECT_ANY_THROW(dispatch({{"type", "channel_subscribers"}, {"payload", refused}}))
            << refused;
    EXPECT_EQ(events_named("channel-post") + events_named("channel-subscribers"), 0u);

    json with_more = post;
    with_more["script"] = "alert(1)";
    dispatch({{"type", "channel_post"}, {"payload", with_more}});
    dispatch({{"type", "channel_subscribers"},
              {"payload", {{"channel_id", "c1"}, {"subscriber_count", 4}, {"x", 1}}}});
    // Both events lack the unknown members script and x: these are dropped, and do not cause a
    // refusal.
    EXPECT_EQ(wait_for_event("channel-post"), post);
    EXPECT_EQ(wait_for_event("channel-subscribers"),
              json({{"channel_id", "c1"}, {"subscriber_count", 4}}));
}

}  // namespace
}  // namespace lumora::testing
