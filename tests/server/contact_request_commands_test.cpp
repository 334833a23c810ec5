/*
 * Runs the contact request commands against an HTTP server whose answers are queued in advance,
 * then checks both what the page gets back and what was sent. A test first queues an answer, then
 * runs the command through result or failure, which share one helper that drives the coroutine to
 * its end. Until sign_in places a client in the app state, the send command is refused without
 * reaching the server. Recorded requests add up over a test, so their count and order also show
 * which calls never went out.
 */
#include "server/contact_request_commands.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <variant>

#include "app/command_args.hpp"
#include "app/command_handlers.hpp"
#include "server/server_client.hpp"
#include "support/command_fixture.hpp"
#include "support/scripted_http_server.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using testing::MessagingCommandTest;
using testing::ScriptedHttpServer;

class ContactRequestCommands : public MessagingCommandTest {
  protected:
    void SetUp() override {
        start_with_identity();
        register_contact_request_commands(commands_);
    }

    // Runs the command's coroutine on the App's runtime and waits for its end.
    // Members keep the order the command wrote them in.
    std::pair<bool, nlohmann::ordered_json> run(const std::string& command,
                                                json args = json::object()) {
        // The command must be registered and asynchronous: the lookup is dereferenced unchecked,
        // and std::get throws std::bad_variant_access for another kind of handler.
        const auto& handler = std::get<AsyncHandler>(*commands_.find(command));
        // use_future turns the coroutine into a std::future. The get() below blocks this thread
        // until it ends and rethrows what the coroutine threw, so the executor has to run on
        // another thread.
        auto done = boost::asio::co_spawn(app()->runtime().executor(),
                                          handler(app(), CommandArgs(command, std::move(args))),
                                          boost::asio::use_future);
        // Only Error counts as a rejection and becomes {false, text}. Another exception type
        // leaves run and fails the test.
        try {
            return {true, done.get()};
        } catch (const Error& error) {
            return {false, error.what()};
        }
    }
    // A rejection is reported with EXPECT and not thrown, so the caller still gets a value, namely
    // the error text.
    nlohmann::ordered_json result(const std::string& command, json args = json::object()) {
        auto [resolved, value] = run(command, std::move(args));
        EXPECT_TRUE(resolved) << command << ": " << value;
        return value;
    }
    // A rejection is already a string and comes back without quotes. If the command resolved by
    // mistake, its JSON is dumped so the comparison can still show it.
    std::string failure(const std::string& command, json args = json::object()) {
        auto [resolved, value] = run(command, std::move(args));
        EXPECT_FALSE(resolved) << command << ": " << value;
        return value.is_string() ? value.get<std::string>() : value.dump();
    }

    void sign_in() {
        ServerClientOptions options;
        options.rest_base = service_.base();
        options.websocket_url = "ws://127.0.0.1:1/ws";
        options.timeout = std::chrono::seconds(5);
        auto client = std::make_shared<ServerClient>(options);
        // The session is set before the client is put into the app state, so a command that finds
        // the client also finds its token.
        client->set_session("token-1", own_key());
        *app()->app_state().server_client.lock() = client;
    }

    CommandHandlers commands_;
    ScriptedHttpServer service_;
};

TEST_F(ContactRequestCommands, AFiledRequestIsRememberedAsOutgoing) {
    EXPECT_EQ(failure("send_contact_request", {{"recipientPk", "bob"}}),
              "Нет подключения к серверу");
    sign_in();
    // A refusal by the service becomes a prefix, the status line and the body in one text. The
    // request must not be remembered then, or the app would show one as pending that the service
    // does not hold.
    service_.answer_next("409 Conflict", "already");
    EXPECT_EQ(failure("send_contact_request", {{"recipientPk", "bob"}}),
              "Add contact error 409 Conflict: already");
    EXPECT_FALSE(storage()->has_pending_outgoing_request("bob"));

    service_.answer_next("201 Created", "{}");
    EXPECT_EQ(result("send_contact_request", {{"recipientPk", "bob"}}), nullptr);
    EXPECT_TRUE(storage()->has_pending_outgoing_request("bob"));
    const auto requests = service_.requests();
    // Three sends were made but two arrived, because the one before sign_in stopped in the app.
    // Index 1 is therefore the send that succeeded.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].target, "/api/v1/contacts");
    // A message that was not given is sent as an explicit null and not left out.
    EXPECT_EQ(json::parse(requests[1].body), (json{{"contact_pk", "bob"}, {"message", nullptr}}));
}

TEST_F(ContactRequestCommands, AnswersGoToTheRequestersPath) {
    sign_in();
    // Answers are handed out in the order they were queued: the accept gets the 200 and the reject
    // the 404.
    service_.answer_next("200 OK", "{}");
    service_.answer_next("404 Not Found", "gone");
    EXPECT_EQ(result("server_accept_contact", {{"fromPk", "a/b"}}), nullptr);
    EXPECT_EQ(failure("server_reject_contact", {{"fromPk", "carol"}}),
              "Reject contact error 404 Not Found: gone");
    const auto requests = service_.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "PUT");
    // The slash in "a/b" has to be escaped as %2F, or the key would split into two path segments
    // and address another route.
    EXPECT_EQ(requests[0].target, "/api/v1/contacts/requests/a%2Fb/accept");
    EXPECT_EQ(requests[1].target, "/api/v1/contacts/requests/carol/reject");
}

TEST_F(ContactRequestCommands, ListedRequestsAreReadStrictly) {
    sign_in();
    // The first entry is an object with its fields in another order, an unknown "x" and no
    // message; the second gives the same fields by position in an array. Both forms must be read.
    service_.answer_next("200 OK", R"([{"nickname":"Bob","from_pk":"bob","avatar_url":"","x":1},
                                       ["carol","Carol","https://a/c.png","hi"]])");
    // The dumps are compared as text so that field order counts too. The unknown "x" is dropped
    // and the missing message becomes null.
    EXPECT_EQ(
        result("server_get_contact_requests").dump(),
        R"([{"from_pk":"bob","nickname":"Bob","avatar_url":"","message":null},)"
        R"({"from_pk":"carol","nickname":"Carol","avatar_url":"https://a/c.png","message":"hi"}])");

    // One flaw per body: no avatar_url, a null avatar_url, an object in place of the list, text
    // after the list, and from_pk given twice. The last must fail rather than let "eve" replace
    // "bob".
    const std::vector<std::string> broken{
        R"([{"from_pk":"bob","nickname":"Bob"}])",
        R"([{"from_pk":"bob","nickname":"Bob","avatar_url":null}])", R"({"data":[]})", R"([] x)",
        R"([{"from_pk":"bob","nickname":"Bob","avatar_url":"","from_pk":"eve"}])"};
    for (const auto& body : broken) {
        service_.answer_next("200 OK", body);
        EXPECT_TRUE(failure("server_get_contact_requests").starts_with("Parse contact requests: "))
            << body;
    }
    // Here the error text ends with the status line. The body "boom" is left out, unlike in the
    // send and reject errors.
    service_.answer_next("500 Internal Server Error", "boom");
    EXPECT_EQ(failure("server_get_contact_requests"),
              "Get contact requests error: 500 Internal Server Error");
}

}  // namespace
}  // namespace lumora
