/*
 * Runs six chat commands for pins, polls and scheduled messages, from their arguments to the HTTP
 * request and back to the answer or error text. One table holds a command's arguments, the request
 * expected from it and the labels of its errors; the first two tests walk it with scripted
 * answers. The third covers arguments that are refused and ids that need escaping, and the last
 * lets the devserver answer by itself with a peer listening. take_requests hands over the requests
 * seen so far, so a check concerns what was sent since the previous take.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/http_client.hpp"
#include "support/service_fixture.hpp"

namespace lumora::testing {
namespace {

using devserver::ScriptedAnswer;
using nlohmann::json;
using nlohmann::ordered_json;

// A row serves as both input and expectation, so a new command of this kind is covered by the
// first two tests once it has a row.
struct ExtraCommand {
    const char* command;
    json args;
    const char* method;
    const char* path;
    json body;  // null: no body
    // Starts the failure texts: "Pin message" gives "Pin message error: ..." for a refusal and
    // "Pin message: ..." for a broken transfer.
    const char* label;
    // When set, a refusal is reported by its status line, such as "403 Forbidden"; otherwise by
    // the body of the answer.
    bool status_in_refusal;
    const char* parse_label;  // nullptr: the answer is not read
};

// Arguments are camelCase and the bodies snake_case, with the chat or poll id moved into the path.
// The empty question and the empty options of the poll row are passed on as they are: judging them
// is left to the service.
const ExtraCommand extra_commands[] = {
    {"server_pin_message", json{{"chatServerId", "c1"}, {"messageId", "42"}}, "POST",
     "/api/v1/chats/c1/pin", json{{"message_id", "42"}}, "Pin message", false, nullptr},
    {"server_unpin_message", json{{"chatServerId", "c1"}}, "DELETE", "/api/v1/chats/c1/pin",
     nullptr, "Unpin message", false, nullptr},
    {"server_create_poll",
     json{{"chatServerId", "c1"},
          {"question", ""},
          {"options", json::array()},
          {"isMultiple", true},
          {"isAnonymous", false}},
     "POST", "/api/v1/chats/c1/polls",
     json{{"question", ""},
          {"options", json::array()},
          {"is_multiple", true},
          {"is_anonymous", false}},
     "Create poll", false, "Parse poll"},
    {"server_vote_poll", json{{"pollId", "p1"}, {"optionIndices", {0, 2}}}, "POST",
     "/api/v1/polls/p1/vote", json{{"option_indices", {0, 2}}}, "Vote poll", false, "Parse vote"},
    {"server_list_scheduled", json{{"chatServerId", "c1"}}, "GET", "/api/v1/chats/c1/scheduled",
     nullptr, "List scheduled", true, "List scheduled parse"},
    {"server_delete_scheduled", json{{"chatServerId", "c1"}, {"schedId", "s1"}}, "DELETE",
     "/api/v1/chats/c1/scheduled/s1", nullptr, "Delete scheduled", false, nullptr},
};

class ChatExtraCommands : public ServiceCommandTest {
  protected:
    void script(const ExtraCommand& c, ScriptedAnswer answer) {
        server.script_next(c.method, c.path, std::move(answer));
    }
};

TEST_F(ChatExtraCommands, EachSendsItsRequestAndAnswersNullOrTheDataMember) {
    sign_in();
    for (const auto& c : extra_commands) {
        SCOPED_TRACE(c.command);
        // One answer suits all rows: a command that reads it returns just the data member and
        // drops "ok", and one that does not read it returns null.
        script(c, ScriptedAnswer{200, R"({"data":{"id":"x","n":[1]},"ok":true})"});
        const ordered_json answer = result(c.command, c.args);
        EXPECT_EQ(answer, c.parse_label ? ordered_json::parse(R"({"id":"x","n":[1]})")
                                        : ordered_json(nullptr));
        const auto requests = take_requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, c.method);
        EXPECT_EQ(requests[0].target, c.path);
        // A missing body has to be empty text, not the word "null", and parsing empty text as JSON
        // would throw.
        if (c.body.is_null()) {
            EXPECT_EQ(requests[0].body, "");
        } else {
            EXPECT_EQ(json::parse(requests[0].body), c.body);
        }
        EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + user_token);
    }
}

TEST_F(ChatExtraCommands, EachFailureHasItsText) {
    for (const auto& c : extra_commands) {
        SCOPED_TRACE(c.command);
        const std::string label = c.label;
        // Discards what the previous row's later steps sent, so that the emptiness check below
        // covers just the two calls made without a usable session.
        take_requests();
        *app.app->app_state().server_client.lock() = nullptr;
        EXPECT_EQ(failure(c.command, c.args), "Not connected to server");
        install_client_without_token();
        EXPECT_EQ(failure(c.command, c.args), "Not authenticated");
        // Both refusals come from the client's own state, before a request goes out.
        EXPECT_TRUE(take_requests().empty());
        sign_in();

        // The same answer gives "Pin message error: forbidden" but "List scheduled error: 403
        // Forbidden".
        script(c, ScriptedAnswer{403, "forbidden"});
        EXPECT_EQ(failure(c.command, c.args),
                  label + " error: " + (c.status_in_refusal ? "403 Forbidden" : "forbidden"));

        ScriptedAnswer cut{200, R"({"data":null})"};
        // The status is 200 and the body valid, so the failure can come solely from the connection
        // ending early.
        cut.close_mid_answer = true;
        script(c, cut);
        const std::string cut_failure = failure(c.command, c.args);
        EXPECT_TRUE(cut_failure.starts_with(label + ": ")) << cut_failure;
        // The 2 stands for ": ". The reason after it comes from the transport, so the test asks
        // that there is one without fixing its words.
        EXPECT_GT(cut_failure.size(), label.size() + 2);

        // An answer without JSON: refused where it is read, fine where it is not.
        script(c, ScriptedAnswer{204, ""});
        // A command that reads answers uses up the empty 204 here and then gets an array, which
        // has no data member of its own and so yields null. For the others the 204 is still
        // waiting and is taken by the last call.
        if (c.parse_label) {
            EXPECT_TRUE(failure(c.command, c.args).starts_with(std::string(c.parse_label) + ": "));
            script(c, ScriptedAnswer{200, R"([{"data":1}])"});
        }
        EXPECT_EQ(result(c.command, c.args), nullptr);
    }
}

TEST_F(ChatExtraCommands, ArgumentsAreReadStrictlyAndIdsStayInTheirSegment) {
    sign_in();
    // 1.5 is no integer, and 9223372036854775808 is 2^63, one above the largest signed 64-bit
    // value. Both must be refused rather than rounded or wrapped. One wrong element, like the 2
    // beside "a", refuses the whole list.
    const struct {
        const char* command;
        json args;
        std::string key;
    } refused[] = {
        {"server_pin_message", json{{"chatServerId", 7}, {"messageId", "42"}}, "chatServerId"},
        {"server_pin_message", json{{"chatServerId", "c1"}}, "messageId"},
        {"server_vote_poll", json{{"pollId", "p1"}, {"optionIndices", {1.5}}}, "optionIndices"},
        {"server_vote_poll", json{{"pollId", "p1"}, {"optionIndices", {9223372036854775808ull}}},
         "optionIndices"},
        {"server_create_poll",
         json{{"chatServerId", "c1"},
              {"question", "q"},
              {"options", {"a", 2}},
              {"isMultiple", false},
              {"isAnonymous", false}},
         "options"},
        {"server_create_poll",
         json{{"chatServerId", "c1"},
              {"question", "q"},
              {"options", {"a"}},
              {"isMultiple", "no"},
              {"isAnonymous", false}},
         "isMultiple"},
    };
    for (const auto& c : refused) {
        EXPECT_TRUE(failure(c.command, c.args).starts_with("invalid args `" + c.key + "`"))
            << c.args;
    }
    // None of the refused calls may have reached the server.
    EXPECT_TRUE(take_requests().empty());

    // The call is expected to fail, as no such chat exists; what counts is its target. Unescaped,
    // the "/" would add a path segment and the "?" would start a query.
    failure("server_delete_scheduled", {{"chatServerId", "a/b"}, {"schedId", "?x"}});
    const auto requests = take_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/api/v1/chats/a%2Fb/scheduled/%3Fx");
}

TEST_F(ChatExtraCommands, PinsPollsAndScheduledMessagesWorkAtTheService) {
    auto client = sign_in();
    connect(client);
    auto peer_socket = connect_peer();
    const std::string chat = direct_chat_with_peer();
    const HttpResult posted = post_json(server.rest_base(), "/api/v1/chats/" + chat + "/messages",
                                        {{"content", "sealed"}, {"type", "text"}}, user_token);
    ASSERT_EQ(posted.status, 200) << posted.body;
    const std::string message = posted.json().at("id").get<std::string>();
    // Takes the message frame off the peer's socket, so the next signal read there is the pin's.
    // If no signal comes, at() on the null value throws and the test fails.
    ASSERT_EQ(next_signal(*peer_socket).value_or(json()).at("type"), "message");

    // The user's local chat with the peer, which the pin's frame is turned to.
    const std::int64_t local_chat =
        app.app->app_state().storage.lock()->get_or_create_direct_chat(peer.public_key);
    *app.app->app_state().profile.lock() = Profile{"me", user.public_key};
    // Ties the service's chat id to the local chat; the page's event below carries the local
    // number while the peer's frame carries the service's id.
    app.app->app_state().storage.lock()->set_chat_service_id(local_chat, chat);

    EXPECT_EQ(result("server_pin_message", {{"chatServerId", chat}, {"messageId", message}}),
              nullptr);
    const json pinned{{"chat_id", chat}, {"message_id", message}, {"pinned_by", user.public_key}};
    EXPECT_EQ(next_signal(*peer_socket), (json{{"type", "pin_update"}, {"payload", pinned}}));
    // The message itself is no local one: the bar has no text for it.
    EXPECT_EQ(wait_for_event("pin-update"), (json{{"chat_id", local_chat},
                                                  {"pinned", true},
                                                  {"message_id", nullptr},
                                                  {"text", ""},
                                                  {"sender_key", ""}}));
    EXPECT_EQ(result("server_unpin_message", {{"chatServerId", chat}}), nullptr);
    // An unpin reaches the peer with a null message_id.
    EXPECT_EQ(next_signal(*peer_socket).value_or(json()).at("payload").at("message_id"), nullptr);

    const ordered_json poll = result("server_create_poll", {{"chatServerId", chat},
                                                            {"question", "Когда?"},
                                                            {"options", {"сейчас", "потом"}},
                                                            {"isMultiple", false},
                                                            {"isAnonymous", false}});
    EXPECT_EQ(poll.at("question"), "Когда?");
    EXPECT_EQ(poll.at("options").size(), 2u);
    const ordered_json voted = result(
        "server_vote_poll", {{"pollId", poll.at("id").get<std::string>()}, {"optionIndices", {1}}});
    // Option indices count from zero, so the vote for 1 lands on the second option. The poll is
    // not anonymous, hence the voter's key in the list.
    EXPECT_EQ(voted.at("options").at(1).at("vote_count"), 1);
    EXPECT_EQ(voted.at("options").at(1).at("voters"), json::array({user.public_key}));
    // Two choices on a poll created with isMultiple false: the service refuses, and its body
    // becomes the error text.
    EXPECT_EQ(failure("server_vote_poll",
                      {{"pollId", poll.at("id").get<std::string>()}, {"optionIndices", {0, 1}}}),
              R"(Vote poll error: {"error":"this poll takes a single choice"})");

    // Due 3600 after the server's present time, so the message is still waiting when it is listed
    // and deleted.
    const std::string scheduled =
        server.schedule_message({chat, user.public_key, "позже", "text", server.now() + 3600});
    const ordered_json listed = result("server_list_scheduled", {{"chatServerId", chat}});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].at("id"), scheduled);
    EXPECT_EQ(listed[0].at("content"), "позже");
    EXPECT_EQ(result("server_delete_scheduled", {{"chatServerId", chat}, {"schedId", scheduled}}),
              nullptr);
    // With nothing left the answer is an empty array, not null.
    EXPECT_EQ(result("server_list_scheduled", {{"chatServerId", chat}}), ordered_json::array());
    EXPECT_EQ(failure("server_list_scheduled", {{"chatServerId", "nope"}}),
              "List scheduled error: 404 Not Found");
}

}  // namespace
}  // namespace lumora::testing
