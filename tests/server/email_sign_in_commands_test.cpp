/*
 * Exercises registration, login and second-factor verification by email against the dev server,
 * with real accounts or with answers scripted for a single path. What decides the outcome is a
 * string token in the answer: with one, the client, the stored token and the reported status all
 * move to the new session; without one, the JSON is handed to the page and the session stays as it
 * was. The helpers compare those places with each other and check the request that was sent. The
 * remaining tests cover time limits and argument checks, including that bad arguments send
 * nothing.
 */
#include <gtest/gtest.h>

#include "common/log.hpp"
#include "server/server_client.hpp"
#include "support/account_fixture.hpp"
#include "support/log_capture.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using testing::AccountCommandTest;
using testing::RouteCommand;

class EmailSignInCommands : public AccountCommandTest {
  protected:
    // The session as the page and the service see it.
    void expect_session(const std::string& token, const std::string& account_key) {
        // The client in memory, the token in storage and the status given to the page have to
        // agree. A failed ASSERT leaves only this helper, so the calling test goes on.
        const auto client = held_client();
        ASSERT_TRUE(client);
        EXPECT_EQ(client->token(), token);
        EXPECT_EQ(client->account_pk(), account_key);
        EXPECT_EQ(stored_token(), token);
        const json status = result("server_status");
        EXPECT_EQ(status["authenticated"], true);
        EXPECT_EQ(status["public_key"], account_key);
    }

    // A code that none of the service's current steps accepts.
    std::string wrong_code(const std::vector<std::uint8_t>& secret) const {
        // The previous, current and next 30-second steps are ruled out. They exclude at most three
        // codes, so one of 100000 to 100003 is returned and the loop ends. Starting at 100000
        // keeps the code at six digits.
        const std::int64_t now = server_.now();
        for (int candidate = 100000;; ++candidate) {
            const std::string code = std::to_string(candidate);
            if (code != devserver::totp_code(secret, now - 30) &&
                code != devserver::totp_code(secret, now) &&
                code != devserver::totp_code(secret, now + 30))
                return code;
        }
    }
};

// The requests of the sign-in commands, as the service saw them.
void expect_sign_in_request(const devserver::JournalEntry& request, const std::string& path,
                            const json& body) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, path);
    // Sign-in requests carry no token, even when a session is already held, as it is during the
    // second-factor test.
    EXPECT_EQ(request.header("Authorization"), std::nullopt);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // The body is parsed before comparing, so the order of its fields does not matter but an extra
    // or missing field does.
    EXPECT_EQ(json::parse(request.body), body);
}

TEST_F(EmailSignInCommands, RegistrationSignsInWithoutAnyClientBefore) {
    // With no client held beforehand, the command itself has to bring one into the app state.
    ASSERT_FALSE(held_client());
    const std::string key = new_public_key();
    // Capturing starts before the command, so the records checked at the end cover the whole
    // registration and the start of the session.
    testing::LogCapture logs({log::lib(), log::server(), log::storage()});

    const json answer = result("server_email_register", {{"pk", key},
                                                         {"email", "Ida@Example.org"},
                                                         {"username", "Ida"},
                                                         {"password", "s3cret pass"}});
    ASSERT_TRUE(answer.contains("token")) << answer.dump();
    const std::string token = answer["token"];
    EXPECT_EQ(answer["user"]["public_key"], key);
    EXPECT_EQ(answer["user"]["email"], "Ida@Example.org");
    EXPECT_EQ(answer["user"]["nickname"], "Ida");
    expect_session(token, key);
    EXPECT_TRUE(wait_for_only_socket(token));

    // The registration has to be the first request; the new session may have sent others after it.
    // The argument "pk" travels as "public_key".
    const auto requests = rest_requests();
    ASSERT_FALSE(requests.empty());
    expect_sign_in_request(requests.front(), "/api/v1/auth/email/register",
                           {{"email", "Ida@Example.org"},
                            {"password", "s3cret pass"},
                            {"public_key", key},
                            {"username", "Ida"}});
    // Neither the password nor the new token may show up in a log message. Searching for the part
    // "s3cret" also catches a password that was cut or escaped after that point.
    for (const auto& record : logs.records()) {
        EXPECT_EQ(record.message.find("s3cret"), std::string::npos) << record.message;
        EXPECT_EQ(record.message.find(token), std::string::npos) << record.message;
    }
}

TEST_F(EmailSignInCommands, ASessionAnswerSetsTheSessionWhateverItsStatus) {
    const std::string registered = new_public_key();
    struct Case {
        std::string command;
        json args;
        std::string path;
        unsigned status;
        json answer;
        std::string account_key;
    };
    const json login{{"emailOrUsername", "jo"}, {"password", "pw"}};
    // The token alone makes a session: "t-4" counts despite its 401. The account key comes from
    // user.public_key and is empty when that is missing or not a string, as with the number 5.
    // Registration differs: it keeps the key the caller passed, even though the answer names
    // "SomeoneElse".
    const std::vector<Case> cases{
        {"server_email_login",
         login,
         "/api/v1/auth/email/login",
         200,
         {{"token", "t-1"}, {"user", {{"public_key", "Key1"}, {"nickname", "Jo"}}}},
         "Key1"},
        {"server_email_login",
         login,
         "/api/v1/auth/email/login",
         200,
         {{"token", "t-2"}, {"user", json::object()}},
         ""},
        {"server_email_login",
         login,
         "/api/v1/auth/email/login",
         200,
         {{"token", "t-3"}, {"user", {{"public_key", 5}}}},
         ""},
        {"server_email_login", login, "/api/v1/auth/email/login", 401, {{"token", "t-4"}}, ""},
        {"server_email_register",
         {{"pk", registered}, {"email", "jo@x"}, {"username", "jo"}, {"password", "pw"}},
         "/api/v1/auth/email/register",
         201,
         {{"token", "t-5"}, {"user", {{"public_key", "SomeoneElse"}}}},
         registered},
        {"server_totp_verify",
         {{"tempToken", "tmp"}, {"code", "000000"}},
         "/api/v1/auth/totp/verify",
         200,
         {{"token", "t-6"}, {"user", {{"public_key", "Key6"}}}},
         "Key6"},
    };
    // The cases share one app and nothing is reset between them. From the second on, each must
    // replace the session before it, which the differing tokens make visible.
    for (const Case& sign_in : cases) {
        SCOPED_TRACE(sign_in.answer.dump());
        devserver::ScriptedAnswer scripted;
        scripted.status = sign_in.status;
        scripted.body = sign_in.answer.dump();
        server_.script_next("POST", sign_in.path, scripted);
        // The command resolves with the service's answer unchanged, also for the 401.
        EXPECT_EQ(result(sign_in.command, sign_in.args), sign_in.answer);
        expect_session(sign_in.answer["token"], sign_in.account_key);
    }
}

TEST_F(EmailSignInCommands, AnAnswerWithoutATokenChangesNothing) {
    struct Case {
        unsigned status;
        std::string body;
        // The JSON resolved, or nothing when the reader's text is the rejection.
        bool is_json;
    };
    // JSON without a string token resolves whatever its status, so the page can read totp_required
    // or the error itself. The number 5 and an array holding the word "token" do not count as
    // tokens. An empty or HTML body cannot be parsed and is rejected with the JSON reader's text.
    const std::vector<Case> cases{
        {200, R"({"totp_required":true,"temp_token":"tmp-1"})", true},
        {401, R"({"error":"invalid credentials"})", true},
        {200, R"({"token":5})", true},
        {200, R"(["token"])", true},
        {401, "", false},
        {502, "<html>bad gateway</html>", false},
    };
    const json args{{"emailOrUsername", "kim@example.org"}, {"password", "pw"}};
    for (const Case& answer : cases) {
        SCOPED_TRACE(answer.body);
        devserver::ScriptedAnswer scripted;
        scripted.status = answer.status;
        scripted.body = answer.body;
        server_.script_next("POST", "/api/v1/auth/email/login", scripted);
        if (answer.is_json)
            EXPECT_EQ(result("server_email_login", args), json::parse(answer.body));
        else
            EXPECT_EQ(failure("server_email_login", args), testing::json_reader_text(answer.body));
    }
    // This has to come before the command, since it gives the text expected for an answer that
    // breaks off on this path.
    const std::string cut = cut_answer_text("POST", "/api/v1/auth/email/login");
    EXPECT_EQ(failure("server_email_login", args), cut);

    // Checked once after all the cases: none of them may have left a client, a stored token or a
    // socket behind.
    EXPECT_FALSE(held_client());
    EXPECT_EQ(stored_token(), std::nullopt);
    EXPECT_TRUE(server_.connections().empty());
}

TEST_F(EmailSignInCommands, ASecondFactorHoldsTheSignInBackUntilTheCode) {
    const std::string key = new_public_key();
    const std::string first_token = result("server_email_register", {{"pk", key},
                                                                     {"email", "lea@example.org"},
                                                                     {"username", "lea"},
                                                                     {"password", "pw-lea"}})
                                        .at("token");
    // This needs the session of the registration above. The secret is kept to work out valid and
    // invalid codes later.
    const auto secret = enable_second_factor();
    ASSERT_TRUE(wait_for_only_socket(first_token));

    // The address is written in another case than at registration and must still find the account.
    // The right password gives only a temporary token now.
    const json held = result("server_email_login",
                             {{"emailOrUsername", "LEA@example.org"}, {"password", "pw-lea"}});
    EXPECT_EQ(held["totp_required"], true);
    EXPECT_FALSE(held.contains("token"));
    const std::string temp_token = held.at("temp_token");
    // A sign-in that is held back must not disturb the session already running.
    expect_session(first_token, key);

    // A refused code comes back as resolved JSON, because an answer without a token is not a
    // rejection. The same temp_token is used again below, so one wrong code must not use it up.
    const std::string refused_code = wrong_code(secret);
    EXPECT_EQ(result("server_totp_verify", {{"tempToken", temp_token}, {"code", refused_code}}),
              (json{{"error", "invalid code"}}));
    expect_session(first_token, key);
    EXPECT_TRUE(wait_for_only_socket(first_token));

    // Remembers how many requests there are so far, so that requests_from(first) begins with the
    // verification.
    const std::size_t first = rest_requests().size();
    server_.advance_clock(
        std::chrono::seconds(30));  // the enabling code was taken in the step before
    // Computed only after the clock has moved on by one 30-second step; read earlier, it would be
    // the code already spent on enabling the second factor.
    const std::string code = current_code(secret);
    const json verified = result("server_totp_verify", {{"tempToken", temp_token}, {"code", code}});
    ASSERT_TRUE(verified.contains("token")) << verified.dump();
    const std::string token = verified["token"];
    EXPECT_NE(token, first_token);
    EXPECT_EQ(verified["user"]["public_key"], key);
    expect_session(token, key);
    // The socket of the first session has to give way to one with the new token.
    EXPECT_TRUE(wait_for_only_socket(token));
    expect_sign_in_request(requests_from(first).front(), "/api/v1/auth/totp/verify",
                           {{"code", code}, {"temp_token", temp_token}});
}

// The scripted answer takes 300 ms, three times the client's limit of 100 ms. Login must still
// deliver it, while the status command, given the same answer, has to time out.
TEST_F(EmailSignInCommands, TheSignInIsNotBoundByTheClientsTimeLimit) {
    client_timeout_ = std::chrono::milliseconds(100);
    register_account("max@example.org", "max", "pw-max");
    devserver::ScriptedAnswer slow;
    slow.body = R"({"totp_required":true,"temp_token":"slow"})";
    slow.delay = std::chrono::milliseconds(300);
    server_.script_next("POST", "/api/v1/auth/email/login", slow);
    EXPECT_EQ(result("server_email_login", {{"emailOrUsername", "max"}, {"password", "pw-max"}}),
              json::parse(slow.body));
    // The account commands keep the client's limit.
    server_.script_next("GET", "/api/v1/me/2fa/status", slow);
    EXPECT_NE(failure("server_totp_status").find("timed out"), std::string::npos);
}

// The sign-in limit is cut to 100 ms so that a service that never answers ends the command
// quickly. This shows that a sign-in without the client's limit still cannot hang for good.
TEST_F(EmailSignInCommands, ASignInThatGetsNoAnswerEndsAfterItsOwnLongerLimit) {
    sign_in_timeout_ = std::chrono::milliseconds(100);
    devserver::ScriptedAnswer stalled;
    stalled.stall = true;
    server_.script_next("POST", "/api/v1/auth/email/login", stalled);
    const std::string text =
        failure("server_email_login", {{"emailOrUsername", "max"}, {"password", "pw-max"}});
    EXPECT_NE(text.find("timed out"), std::string::npos) << text;
    // Either outcome is accepted: no client at all, or a client that holds no token.
    EXPECT_FALSE(held_client() && held_client()->token());
}

TEST_F(EmailSignInCommands, ArgumentsAreCheckedBeforeAnythingIsSent) {
    // The cases are a missing password, a password that is a number, and a missing tempToken. All
    // must fail while the arguments are read, so there is no request and no client afterwards.
    const std::vector<std::pair<std::string, json>> incomplete{
        {"server_email_login", {{"emailOrUsername", "a"}}},
        {"server_email_register",
         {{"pk", "p"}, {"email", "e"}, {"username", "u"}, {"password", 1}}},
        {"server_totp_verify", {{"code", "123456"}}},
    };
    for (const auto& [command, args] : incomplete)
        EXPECT_TRUE(failure(command, args).starts_with("invalid args `")) << command;
    EXPECT_TRUE(rest_requests().empty());
    EXPECT_FALSE(held_client());
}

}  // namespace
}  // namespace lumora
