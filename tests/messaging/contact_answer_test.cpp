/*
 * Checks that answering a contact request takes effect in local storage and is then passed on to
 * the service, here a development server run by the fixture. Another logged-in client files the
 * request at the service, the fixture mirrors it into local storage, a command answers it, and the
 * server's journal and pending list show what arrived. The sending may finish after the command
 * has resolved, so the tests poll for it. A command's answer goes out only if sign_in has put a
 * client with a token into the app state beforehand.
 */
#include <gtest/gtest.h>

#include "common/log.hpp"
#include "support/command_fixture.hpp"
#include "support/eventually.hpp"
#include "support/log_capture.hpp"
#include "support/run_coroutine.hpp"
#include "support/service_login.hpp"
#include "support/test_account.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using testing::eventually;

// The user (seed one) answers requests that Bob and Carol filed with the service.
class ContactAnswers : public testing::MessagingCommandTest {
  protected:
    // The base fixture, which holds the app, outlives service_, so tasks still talking to the
    // server have to end here, while both exist.
    void TearDown() override { EXPECT_TRUE(testing::client_tasks_ended(*app())); }
    void SetUp() override { start_with_identity(); }

    // The requester files a request for the user with the service, which the
    // user's WebSocket would have relayed and the user stored as incoming.
    void request_from(const Identity& requester) {
        // The request is sent under the requester's own token; the body names only the user as the
        // contact.
        auto client = testing::logged_in_client(service_, requester);
        const HttpResponse answer = testing::run_coroutine(
            client->send("POST", client->url("/api/v1/contacts"),
                         json{{"contact_pk", own_key()}, {"message", nullptr}}, client->token()));
        // A failed assertion leaves only this helper: the local row is then not added, but the
        // calling test goes on.
        ASSERT_EQ(answer.status, 200u) << answer.body;
        storage()->add_contact_request(requester.public_key_base58(), "requester", "incoming");
    }
    // The right side of the assignment is evaluated first, so the login is over before the
    // client's lock is taken.
    void sign_in() {
        *app()->app_state().server_client.lock() =
            testing::logged_in_client(service_, own_identity());
    }
    // The requests the service still holds for the user.
    json pending_at_service() {
        // Needs an earlier sign_in, since the client is used without a null check. Working on a
        // copy of the pointer keeps the lock free during the request.
        auto client = app()->app_state().server_client.copy();
        const HttpResponse answer = testing::run_coroutine(client->send(
            "GET", client->url("/api/v1/contacts/requests"), std::nullopt, client->token()));
        return json::parse(answer.body);
    }
    // The fixture files requests with POST and reads them with GET, so filtering on PUT leaves the
    // answers.
    std::vector<devserver::JournalEntry> answers_sent() {
        std::vector<devserver::JournalEntry> found;
        for (auto& entry : service_.journal())
            if (entry.method == "PUT")
                found.push_back(entry);
        return found;
    }

    devserver::DevServer service_{testing::quiet_service_options()};
    const Identity bob_ = testing::identity_from_seed(testing::seed_two);
    const Identity carol_ = testing::identity_from_seed(testing::seed_three);
};

TEST_F(ContactAnswers, LocalAnswersReachTheService) {
    struct Case {
        const Identity& requester;
        std::string command;
        std::string verb;
        // Whether the requester ends up as a contact, and equally whether the service keeps a
        // "contact_accept" for them.
        bool contact;
    };
    const std::vector<Case> cases{{bob_, "accept_contact_request", "accept", true},
                                  {carol_, "reject_contact_request", "reject", false}};
    sign_in();
    const std::string bearer = "Bearer " + *app()->app_state().server_client.copy()->token();
    for (const auto& c : cases) {
        const std::string key = c.requester.public_key_base58();
        // Without clearing, Carol's round would also count Bob's PUT and never see exactly one.
        service_.clear_journal();
        request_from(c.requester);
        ASSERT_EQ(pending_at_service().size(), 1u);
        EXPECT_EQ(result(c.command, {{"publicKey", key}, {"nickname", "name"}}), nullptr);
        // Checked without polling: the local answer is complete by the time the command resolves.
        EXPECT_EQ(storage()->is_known_unblocked_contact(key), c.contact);
        EXPECT_TRUE(storage()->list_incoming_requests().empty());

        ASSERT_TRUE(eventually([&] { return answers_sent().size() == 1; })) << c.command;
        const auto sent = answers_sent().at(0);
        EXPECT_EQ(sent.target, "/api/v1/contacts/requests/" + key + "/" + c.verb);
        EXPECT_EQ(sent.header("Authorization"), bearer);
        // A journal entry shows that the PUT arrived, not that its effect is visible yet, so the
        // emptied list is awaited separately.
        ASSERT_TRUE(eventually([&] { return pending_at_service().empty(); })) << c.command;

        // Accepted, the requester hears of it when it next connects; rejected, nothing is
        // kept for it before the service's own push.
        {
            auto requester = testing::logged_in_client(service_, c.requester);
            testing::TestSocket socket(service_.port(), "/ws?token=" + *requester->token());
            ASSERT_TRUE(testing::wait_for_connections(service_, 1));
            // The marker gives the socket a first text in either case. For Bob the kept
            // "contact_accept" comes before it; for Carol the marker itself is first, which proves
            // that nothing was kept without waiting for a time-out.
            service_.push_text(key, "nothing kept");
            const auto first = socket.next_text();
            ASSERT_TRUE(first.has_value());
            EXPECT_EQ(first->find("\"contact_accept\"") != std::string::npos, c.contact) << *first;
        }
        // The closed socket must be gone from the server, or the next round's wait for one
        // connection could be met by the old one.
        ASSERT_TRUE(testing::wait_for_connections(service_, 0));
    }
}

TEST_F(ContactAnswers, AFailureAtTheServiceLeavesTheLocalAnswerStanding) {
    testing::LogCapture logs({log::server()});
    sign_in();
    // Carol never asked through the service: it has nothing to accept.
    storage()->add_contact_request(carol_.public_key_base58(), "carol", "incoming");
    EXPECT_EQ(result("accept_contact_request",
                     {{"publicKey", carol_.public_key_base58()}, {"nickname", "Carol"}}),
              nullptr);
    EXPECT_TRUE(storage()->is_known_unblocked_contact(carol_.public_key_base58()));
    // The log line marks the moment the service's refusal has been handled; only after it can the
    // last check show that the refusal did not undo the contact.
    ASSERT_TRUE(eventually([&] { return !logs.messages("lumoramsg_lib::server").empty(); }));
    EXPECT_EQ(logs.messages("lumoramsg_lib::server").at(0),
              "The service was not told of the answer to " + carol_.public_key_base58() +
                  ": Accept contact error 404 Not Found: "
                  "{\"error\":\"no pending request from this key\"}");
    EXPECT_TRUE(storage()->is_known_unblocked_contact(carol_.public_key_base58()));
}

TEST_F(ContactAnswers, WithoutASessionOnlyTheLocalAnswerIsMade) {
    request_from(bob_);
    request_from(carol_);
    // No server client at all.
    result("reject_contact_request", {{"publicKey", carol_.public_key_base58()}});
    // A client whose session is gone.
    auto client = testing::logged_in_client(service_, own_identity());
    // The client object stays but has no token, a different case from the null client above.
    client->clear_token();
    *app()->app_state().server_client.lock() = client;
    result("accept_contact_request",
           {{"publicKey", carol_.public_key_base58()}, {"nickname", "C"}});
    EXPECT_TRUE(storage()->is_known_unblocked_contact(carol_.public_key_base58()));

    // A later answer with a session goes out alone.
    sign_in();
    result("accept_contact_request", {{"publicKey", bob_.public_key_base58()}, {"nickname", "B"}});
    ASSERT_TRUE(eventually([&] { return !answers_sent().empty(); }));
    const auto sent = answers_sent();
    // Exactly one PUT shows that the two earlier answers were not saved up and sent with this one.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, "/api/v1/contacts/requests/" + bob_.public_key_base58() + "/accept");
    // Two requests were filed and only Bob's was answered at the service, so Carol's is still held
    // there.
    EXPECT_EQ(pending_at_service().size(), 1u);
}

}  // namespace
}  // namespace lumora
