/*
 * Checks the channel and support commands from their arguments to the HTTP request and back to the
 * answer or error text. One table describes the commands; two tests walk it with scripted answers,
 * one for success and one for failures, so a new row is covered by both. A third test covers
 * refused arguments, and the last two let the development server answer by itself and follow
 * channels and support conversations across two accounts. The signed-in client is shared state: a
 * test switches accounts by installing another client.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/service_fixture.hpp"

namespace lumora::testing {
namespace {

using devserver::ScriptedAnswer;
using nlohmann::json;
using nlohmann::ordered_json;

// A complete channel record. Its member order matters, because answers are compared as text with
// this one parsed in order.
const char* const channel_text = R"({"id":"c1","owner_pk":"pk","owner_nickname":"Owner",
    "name":"News","description":"","avatar_url":"","subscriber_count":3,"is_verified":false,
    "is_subscribed":true,"is_owner":false,"created_at":"2026-01-01T00:00:00Z"})";
// A complete post record, used in the same way as the channel above.
const char* const post_text = R"({"id":"p1","channel_id":"c1","channel_name":"News",
    "author_pk":"pk","content":"hi","content_type":"text","view_count":7,
    "created_at":"2026-01-01T00:00:00Z"})";

// How a command treats a successful answer: list and record take known members from the data, raw
// passes the data on as it is, and none answers null without reading the body.
enum class Result { list, record, raw, none };

// One command call with the request it must produce and the opening words of its error texts.
// Fields that do not apply to the kind of result are null and must not be turned into a string.
struct ChannelCommand {
    const char* command;
    json args;
    const char* method;
    const char* target;  // raw path and query as the service sees it
    // A null here differs from an empty object: null expects an empty request body, while an empty
    // object expects {} to be sent, as for subscribing.
    json body;           // null: no body
    Result result;
    // Null for raw and none, whose answers have no fixed record to compare with.
    const char* element;  // the record of a list or record result
    // Opens the error when the connection breaks, followed by a colon and the cause.
    const char* transport;
    // Opens the error when the service answers with a failing status, followed by the body it
    // sent.
    const char* refusal;
    // Opens the error when the body is not JSON; null for none.
    const char* parse;
    // Opens the error when the body is JSON but its data is not the record; set only for record
    // rows.
    const char* data;
};

// The rows also pin defaults and encoding. A channel id c/1 becomes c%2F1, so it stays one path
// segment; a space is %20 in a path but + in a query. Content type falls back to text, the post
// limit is 20, and a null description is left out of a patch. The offset 4294967295 is the largest
// 32-bit unsigned value and must pass unchanged.
const ChannelCommand channel_commands[] = {
    {"server_get_channels",
     {{"subscribedOnly", false}},
     "GET",
     "/api/v1/channels?subscribed=false&search=&limit=50",
     nullptr,
     Result::list,
     channel_text,
     "Get channels",
     "Get channels error",
     "Parse channels",
     nullptr},
    {"server_get_channels",
     {{"subscribedOnly", true}, {"search", "мир и дом"}},
     "GET",
     "/api/v1/"
     "channels?subscribed=true&search=%D0%BC%D0%B8%D1%80+%D0%B8+%D0%B4%D0%BE%D0%BC&limit=50",
     nullptr,
     Result::list,
     channel_text,
     "Get channels",
     "Get channels error",
     "Parse channels",
     nullptr},
    {"server_get_my_channels", json::object(), "GET", "/api/v1/channels/my", nullptr, Result::list,
     channel_text, "Get my channels", "Get my channels error", "Parse my channels", nullptr},
    {"server_get_channel_posts",
     {{"channelId", "c/1"}, {"offset", 4294967295u}},
     "GET",
     "/api/v1/channels/c%2F1/posts?limit=20&offset=4294967295",
     nullptr,
     Result::list,
     post_text,
     "Get posts",
     "Get posts error",
     "Parse posts",
     nullptr},
    {"server_create_channel",
     {{"name", "N"}, {"description", "D"}, {"avatarUrl", "A"}},
     "POST",
     "/api/v1/channels",
     {{"name", "N"}, {"description", "D"}, {"avatar_url", "A"}},
     Result::record,
     channel_text,
     "Create channel",
     "Create channel error",
     "Parse channel",
     "Parse channel data"},
    {"server_patch_channel",
     {{"channelId", "c1"}},
     "PATCH",
     "/api/v1/channels/c1",
     json::object(),
     Result::record,
     channel_text,
     "Patch channel",
     "Patch channel error",
     "Parse channel",
     "Parse channel data"},
    {"server_patch_channel",
     {{"channelId", "c1"}, {"name", "N"}, {"description", nullptr}},
     "PATCH",
     "/api/v1/channels/c1",
     {{"name", "N"}},
     Result::record,
     channel_text,
     "Patch channel",
     "Patch channel error",
     "Parse channel",
     "Parse channel data"},
    {"server_post_channel",
     {{"channelId", "c1"}, {"content", "hi"}},
     "POST",
     "/api/v1/channels/c1/posts",
     {{"content", "hi"}, {"content_type", "text"}},
     Result::record,
     post_text,
     "Create post",
     "Post error",
     "Parse post",
     "Parse post data"},
    {"server_post_channel",
     {{"channelId", "c1"}, {"content", "hi"}, {"contentType", "image"}},
     "POST",
     "/api/v1/channels/c1/posts",
     {{"content", "hi"}, {"content_type", "image"}},
     Result::record,
     post_text,
     "Create post",
     "Post error",
     "Parse post",
     "Parse post data"},
    {"server_subscribe_channel",
     {{"channelId", "c1"}},
     "POST",
     "/api/v1/channels/c1/subscribe",
     json::object(),
     Result::none,
     nullptr,
     "Subscribe",
     "Subscribe error",
     nullptr,
     nullptr},
    {"server_unsubscribe_channel",
     {{"channelId", "c1"}},
     "POST",
     "/api/v1/channels/c1/unsubscribe",
     json::object(),
     Result::none,
     nullptr,
     "Unsubscribe",
     "Unsubscribe error",
     nullptr,
     nullptr},
    {"server_delete_channel_post",
     {{"channelId", "c1"}, {"postId", "p 2"}},
     "DELETE",
     "/api/v1/channels/c1/posts/p%202",
     nullptr,
     Result::none,
     nullptr,
     "Delete post",
     "Delete post error",
     nullptr,
     nullptr},
    {"server_delete_channel",
     {{"channelId", "c1"}},
     "DELETE",
     "/api/v1/channels/c1",
     nullptr,
     Result::none,
     nullptr,
     "Delete channel",
     "Delete channel error",
     nullptr,
     nullptr},
    {"get_support_history", json::object(), "GET", "/api/v1/support/my", nullptr, Result::raw,
     nullptr, "Support history", "Support history error", "Support history parse", nullptr},
    {"send_support_message",
     {{"message", "помогите"}},
     "POST",
     "/api/v1/support",
     {{"message", "помогите"}},
     Result::none,
     nullptr,
     "Send support",
     "Send support error",
     nullptr,
     nullptr},
};

// The path a scripted answer is filed under, without the query:
// /api/v1/channels/c%2F1/posts?limit=20&offset=4294967295 gives /api/v1/channels/c%2F1/posts.
// Without a question mark find returns npos and the whole target is kept.
std::string path_of(const ChannelCommand& c) {
    const std::string target = c.target;
    return target.substr(0, target.find('?'));
}

class ChannelCommands : public ServiceCommandTest {
  protected:
    // Sets the server's next answer for this row's method and path, so it is called again before
    // each command that needs one.
    void script(const ChannelCommand& c, unsigned status, std::string body) {
        server.script_next(c.method, path_of(c), ScriptedAnswer{status, std::move(body)});
    }
};

TEST_F(ChannelCommands, EachSendsItsRequestAndAnswersItsRecords) {
    sign_in();
    for (const auto& c : channel_commands) {
        SCOPED_TRACE(c.command + std::string(" ") + c.target);
        // These values stand for a none row: the service sends null data and the command answers
        // null.
        std::string data = "null";
        ordered_json expected = nullptr;
        if (c.result == Result::list) {
            data = std::string("[") + c.element + "]";
            expected = ordered_json::array({ordered_json::parse(c.element)});
        } else if (c.result == Result::record) {
            // Extra members never reach the page.
            data = c.element;
            // Position 1 is just after the opening brace, so the record becomes
            // {"extra":1,"id":"c1",... and stays valid JSON.
            data.insert(1, R"("extra":1,)");
            expected = ordered_json::parse(c.element);
        } else if (c.result == Result::raw) {
            // An array with a null member that no record describes; a raw command must hand it on
            // untouched.
            data = R"([{"id":1,"replies":null}])";
            expected = ordered_json::parse(data);
        }
        script(c, 200, R"({"data":)" + data + "}");
        // Comparing the dumped text checks the order of the members as well as their values.
        EXPECT_EQ(result(c.command, c.args).dump(), expected.dump());
        const auto requests = take_requests();
        // Exactly one request for each call; the test stops otherwise, since the lines below index
        // it.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, c.method);
        EXPECT_EQ(requests[0].target, c.target);
        EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + user_token);
        if (c.body.is_null()) {
            EXPECT_EQ(requests[0].body, "");
        } else {
            // The sent body is compared as parsed JSON, so the order of its members is free,
            // unlike in the answers above.
            EXPECT_EQ(json::parse(requests[0].body), c.body);
            EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
        }
    }
}

TEST_F(ChannelCommands, EachFailureHasItsText) {
    for (const auto& c : channel_commands) {
        SCOPED_TRACE(c.command);
        // Drops the requests left by the previous row, so the emptiness check below speaks of this
        // row alone.
        take_requests();
        *app.app->app_state().server_client.lock() = nullptr;
        EXPECT_EQ(failure(c.command, c.args), "Not connected to server");
        // A client without a token gives a different error from no client at all, and neither may
        // send a request.
        install_client_without_token();
        EXPECT_EQ(failure(c.command, c.args), "Not authenticated");
        EXPECT_TRUE(take_requests().empty());
        sign_in();

        // The body, without the status.
        script(c, 403, "forbidden");
        EXPECT_EQ(failure(c.command, c.args), std::string(c.refusal) + ": forbidden");
        // Neither byte is valid UTF-8, so each is replaced by one U+FFFD and the error text stays
        // valid.
        script(c, 500, "\xff\xfe");
        EXPECT_EQ(failure(c.command, c.args), std::string(c.refusal) + ": \uFFFD\uFFFD");

        // The status is 200 but the connection closes partway through the answer, which must count
        // as a transport failure, not as a success or a parse error.
        ScriptedAnswer cut{200, R"({"data":null})"};
        cut.close_mid_answer = true;
        server.script_next(c.method, path_of(c), cut);
        const std::string cut_failure = failure(c.command, c.args);
        // Only the opening words are compared, as the cause after them comes from the transport.
        EXPECT_TRUE(cut_failure.starts_with(std::string(c.transport) + ": ")) << cut_failure;

        if (c.result == Result::none) {
            // The answer is not read at all.
            script(c, 204, "");
            EXPECT_EQ(result(c.command, c.args), nullptr);
            script(c, 200, "not json");
            EXPECT_EQ(result(c.command, c.args), nullptr);
            // The checks below build strings from the parse text, which is null for these rows, so
            // they must be skipped.
            continue;
        }
        // The last body is a complete object followed by more text: the whole body has to be JSON,
        // not just its beginning.
        for (const char* unreadable : {"", "not json", R"({"data":[]} trailing)"}) {
            script(c, 200, unreadable);
            const std::string text = failure(c.command, c.args);
            EXPECT_TRUE(text.starts_with(std::string(c.parse) + ": ")) << text;
            // The 2 stands for the colon and space. Parse posts has 11 characters, so its error
            // must be longer than 13, which means a reason follows.
            EXPECT_GT(text.size(), std::string(c.parse).size() + 2);
        }
        if (c.result == Result::record) {
            // These bodies parse as JSON, so the error must be the one about the data: it is null,
            // absent, or an array in place of a record.
            for (const char* bad : {R"({"data":null})", R"({})", R"({"data":[1]})"}) {
                script(c, 200, bad);
                const std::string text = failure(c.command, c.args);
                EXPECT_TRUE(text.starts_with(std::string(c.data) + ": ")) << text;
            }
        }
        if (c.result == Result::list) {
            // One bad element empties the whole list; so does no list at all.
            std::string one_bad = std::string(R"({"data":[)") + c.element + R"(,{"id":"x"}]})";
            // The other bodies hold null data, no data member, and an object where an array
            // belongs. For a list these give an empty array, where a record command would fail.
            for (const std::string& bad :
                 {one_bad, std::string(R"({"data":null})"), std::string(R"([1,2])"),
                  std::string(R"({"data":{}})")}) {
                script(c, 200, bad);
                EXPECT_EQ(result(c.command, c.args), ordered_json::array());
            }
        }
    }
}

TEST_F(ChannelCommands, ArgumentsAreReadStrictlyBeforeAnythingIsSent) {
    sign_in();
    // Calls whose arguments are missing, of the wrong type or out of range. The offset 4294967296
    // is one above the largest value accepted in the table, and -1 and 2.5 must not be rounded or
    // wrapped into range.
    const struct {
        const char* command;
        json args;
    } refused[] = {
        {"server_get_channels", json::object()},
        {"server_get_channels", {{"subscribedOnly", "false"}}},
        {"server_get_channels", {{"subscribedOnly", false}, {"search", 1}}},
        {"server_get_channel_posts", {{"channelId", "c1"}, {"offset", -1}}},
        {"server_get_channel_posts", {{"channelId", "c1"}, {"offset", 2.5}}},
        {"server_get_channel_posts", {{"channelId", "c1"}, {"offset", 4294967296u}}},
        {"server_create_channel", {{"name", "N"}, {"description", "D"}}},
        {"server_post_channel", {{"channelId", "c1"}}},
        {"server_delete_channel_post", {{"channelId", "c1"}}},
        {"send_support_message", {{"message", nullptr}}},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.command + std::string(" ") + r.args.dump());
        EXPECT_TRUE(failure(r.command, r.args).starts_with("invalid args"));
    }
    // Percent-encoding leaves dots as they are, so an id of .. would make /api/v1/channels/.. and
    // could be resolved to another path. Such an id is refused, not encoded.
    for (const char* id : {"", ".", ".."}) {
        EXPECT_EQ(failure("server_delete_channel", {{"channelId", id}}), "Invalid path segment");
    }
    // One check at the end covers both loops: none of the refused calls may have reached the
    // server.
    EXPECT_TRUE(take_requests().empty());
}

TEST_F(ChannelCommands, ChannelsLiveAtTheServiceForEachAccountApart) {
    sign_in();
    // Nothing is scripted in this test, so the development server creates the channel and keeps it
    // for the calls that follow.
    const ordered_json created =
        result("server_create_channel",
               {{"name", "Новости Nord"}, {"description", "d"}, {"avatarUrl", ""}});
    // The service chooses the id, so later calls take it from this answer.
    const std::string id = created["id"];
    EXPECT_EQ(created["owner_pk"], user.public_key);
    EXPECT_EQ(created["is_owner"], true);
    EXPECT_EQ(created["subscriber_count"], 0);

    const ordered_json post = result("server_post_channel", {{"channelId", id}, {"content", "1"}});
    EXPECT_EQ(post["channel_id"], id);
    EXPECT_EQ(post["author_pk"], user.public_key);
    result("server_post_channel", {{"channelId", id}, {"content", "2"}});
    const ordered_json posts =
        result("server_get_channel_posts", {{"channelId", id}, {"offset", 0}});
    ASSERT_EQ(posts.size(), 2u);
    // Posts come newest first: 2 was sent after 1 and is at index 0. An offset of 1 therefore
    // skips 2 and leaves one post.
    EXPECT_EQ(posts[0]["content"], "2");
    EXPECT_EQ(result("server_get_channel_posts", {{"channelId", id}, {"offset", 1}}).size(), 1u);

    // The peer finds it, subscribes, but may not change it.
    auto peer_client = install_client_without_token();
    // Giving the new client the peer's session makes the following commands run as the peer, until
    // sign_in() brings the owner back.
    peer_client->set_session(peer_token, peer.public_key);
    EXPECT_EQ(result("server_get_channels", {{"subscribedOnly", false}, {"search", "south"}}),
              ordered_json::array());
    // The search ignores case: NORD finds the channel named with Nord, while south above finds
    // nothing.
    const ordered_json all =
        result("server_get_channels", {{"subscribedOnly", false}, {"search", "NORD"}});
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]["is_owner"], false);
    // Asked before subscribing, so the one channel found afterwards is there because of the
    // subscription.
    EXPECT_EQ(result("server_get_channels", {{"subscribedOnly", true}}), ordered_json::array());
    EXPECT_EQ(result("server_subscribe_channel", {{"channelId", id}}), nullptr);
    const ordered_json subscribed = result("server_get_channels", {{"subscribedOnly", true}});
    ASSERT_EQ(subscribed.size(), 1u);
    EXPECT_EQ(subscribed[0]["is_subscribed"], true);
    EXPECT_EQ(subscribed[0]["subscriber_count"], 1);
    // Subscribing does not make a channel the peer's own.
    EXPECT_EQ(result("server_get_my_channels", json::object()), ordered_json::array());
    // The refusal comes from the service: its JSON body follows the command's opening words as it
    // was received.
    EXPECT_EQ(failure("server_post_channel", {{"channelId", id}, {"content", "x"}}),
              R"(Post error: {"error":"only the channel's owner may do this"})");
    EXPECT_TRUE(failure("server_patch_channel", {{"channelId", id}, {"name", "x"}})
                    .starts_with("Patch channel error: "));
    EXPECT_TRUE(failure("server_delete_channel", {{"channelId", id}})
                    .starts_with("Delete channel error: "));

    // The owner changes and removes it.
    sign_in();
    // Only the description is sent, so the name must stay; the subscriber count of 1 is the peer's
    // subscription seen from the owner's side.
    const ordered_json patched =
        result("server_patch_channel", {{"channelId", id}, {"description", "new"}});
    EXPECT_EQ(patched["name"], "Новости Nord");
    EXPECT_EQ(patched["description"], "new");
    EXPECT_EQ(patched["subscriber_count"], 1);
    // The list was fetched earlier with the newest first, so this removes post 2 and leaves post
    // 1.
    EXPECT_EQ(result("server_delete_channel_post",
                     {{"channelId", id}, {"postId", posts[0]["id"].get<std::string>()}}),
              nullptr);
    EXPECT_EQ(result("server_get_channel_posts", {{"channelId", id}, {"offset", 0}}).size(), 1u);
    EXPECT_EQ(result("server_get_my_channels", json::object()).size(), 1u);
    EXPECT_EQ(result("server_delete_channel", {{"channelId", id}}), nullptr);
    EXPECT_EQ(result("server_get_channels", {{"subscribedOnly", false}}), ordered_json::array());
}

TEST_F(ChannelCommands, TheSupportDeskKeepsEachUsersConversation) {
    sign_in();
    EXPECT_EQ(result("get_support_history", json::object()), ordered_json::array());
    EXPECT_EQ(result("send_support_message", {{"message", "Не приходят сообщения"}}), nullptr);
    // This acts on the server directly, as the support desk would, and sets the status along with
    // the reply.
    server.reply_to_support({user.public_key, "Проверим", "in_progress"});

    const ordered_json history = result("get_support_history", json::object());
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]["message"], "Не приходят сообщения");
    EXPECT_EQ(history[0]["status"], "in_progress");
    ASSERT_EQ(history[0]["replies"].size(), 1u);
    EXPECT_EQ(history[0]["replies"][0]["message"], "Проверим");

    auto peer_client = install_client_without_token();
    peer_client->set_session(peer_token, peer.public_key);
    // The peer sees an empty history although the first user has a conversation by now.
    EXPECT_EQ(result("get_support_history", json::object()), ordered_json::array());
    // The peer has sent no message, so there is no conversation to reply to and the server object
    // throws.
    EXPECT_THROW(server.reply_to_support({peer.public_key, "x", "open"}), std::invalid_argument);
    EXPECT_EQ(failure("send_support_message", {{"message", ""}}),
              R"(Send support error: {"error":"a message is needed"})");
}

}  // namespace
}  // namespace lumora::testing
