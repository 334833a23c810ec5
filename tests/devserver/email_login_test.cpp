/*
 * Runs a development server and drives its e-mail registration, password login and TOTP second
 * factor over HTTP. Registration binds a key, an e-mail address, a user name and a password, and
 * answers a session token. With the second factor on, a password login gives a temporary token
 * instead, which the verify call trades, together with a code, for a session. Codes are computed
 * from the server's own clock, which tests move forward, because a code is taken once and the one
 * that enabled the factor is already spent.
 */
#include <gtest/gtest.h>

#include <functional>

#include "devserver/totp.hpp"
#include "support/http_client.hpp"
#include "support/test_account.hpp"

namespace lumora::testing {
namespace {

using devserver::DevServer;
using nlohmann::json;

// GoogleTest builds a new fixture for each test, so accounts, spent codes and clock moves do not
// carry over from one test to the next.
class EmailLoginTest : public ::testing::Test {
  protected:
    // The bearer stays empty for calls made before a session exists, such as register, login and
    // verify.
    HttpResult post(const std::string& path, const json& body, const std::string& bearer = "") {
        return post_json(server.rest_base(), path, body, bearer);
    }

    // Registers whatever key alice holds at the time and answers the session token. The checks are
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    std::string register_alice() {
        const HttpResult answer =
            post("/api/v1/auth/email/register", {{"public_key", alice.public_key},
                                                 {"email", "alice@example.org"},
                                                 {"username", "alice"},
                                                 {"password", "correct horse"}});
        EXPECT_EQ(answer.status, 200) << answer.body;
        return answer.json().at("token").get<std::string>();
    }

    // One field takes either the e-mail address or the user name, so callers may pass both kinds.
    HttpResult log_in_by_email(const std::string& login, const std::string& password) {
        return post("/api/v1/auth/email/login",
                    {{"email_or_username", login}, {"password", password}});
    }

    // Turns the second factor on for the session; answers the secret.
    std::vector<std::uint8_t> enable_second_factor(const std::string& token) {
        // Setup only hands out the secret; the factor is turned on by the enable call below, which
        // needs a code made from it. The secret travels as base32 and is decoded because totp_code
        // works on bytes.
        const HttpResult setup = post("/api/v1/me/2fa/setup", json::object(), token);
        EXPECT_EQ(setup.status, 200) << setup.body;
        EXPECT_TRUE(setup.json().at("otp_auth").get<std::string>().starts_with("otpauth://totp/"));
        const auto secret = devserver::base32_decode(setup.json().at("secret").get<std::string>());
        EXPECT_TRUE(secret.has_value());
        // A wrong code is tried first: it must be refused without spoiling the setup, since the
        // right code that follows is expected to work with the same secret.
        const HttpResult wrong =
            post("/api/v1/me/2fa/enable", {{"code", wrong_code(*secret)}}, token);
        EXPECT_EQ(wrong.status, 400);
        // This spends the code of the current 30-second step. A caller that needs an accepted code
        // afterwards has to advance the clock by 30 seconds or use a later step.
        const HttpResult enabled =
            post("/api/v1/me/2fa/enable", {{"code", devserver::totp_code(*secret, server.now())}},
                 token);
        EXPECT_EQ(enabled.status, 200) << enabled.body;
        return *secret;
    }

    // A code the secret does not accept now (a fixed one could, by chance, be valid).
    std::string wrong_code(const std::vector<std::uint8_t>& secret) {
        // Counts up from 100000, so that candidates have six digits, and returns the first one
        // that matches no accepted step. If 100000 happens to be valid now, 100001 is tried next.
        // The answer holds only for the present clock, so ask again after moving it.
        for (int candidate = 0;; ++candidate) {
            std::string code = std::to_string(100000 + candidate);
            if (!devserver::totp_step_of(secret, code, server.now()))
                return code;
        }
    }

    DevServer server{test_server_options()};
    TestIdentity alice;
};

TEST_F(EmailLoginTest, RegisteredAccountLogsInByEmailOrUserName) {
    register_alice();
    // The upper-case spelling checks that user names are matched without regard to case.
    for (const char* login : {"alice@example.org", "ALICE", "alice"}) {
        SCOPED_TRACE(login);
        const HttpResult answer = log_in_by_email(login, "correct horse");
        ASSERT_EQ(answer.status, 200) << answer.body;
        const json body = answer.json();
        EXPECT_TRUE(body.at("token").is_string());
        EXPECT_EQ(body.at("user").at("public_key"), alice.public_key);
        // No nickname was sent; registration takes it from the user name.
        EXPECT_EQ(body.at("user").at("nickname"), "alice");
        EXPECT_EQ(body.at("user").at("email"), "alice@example.org");
    }
}

TEST_F(EmailLoginTest, RefusesWrongPasswordsAndTakenNames) {
    register_alice();
    // A wrong password and an unknown name get the same status, so the status does not reveal
    // which names exist.
    EXPECT_EQ(log_in_by_email("alice", "wrong horse").status, 401);
    EXPECT_EQ(log_in_by_email("nobody", "correct horse").status, 401);

    TestIdentity bob;
    // Key and e-mail are new, and the name differs from the registered one only in case, so the
    // conflict can come only from the user name.
    const HttpResult taken = post("/api/v1/auth/email/register", {{"public_key", bob.public_key},
                                                                  {"email", "other@example.org"},
                                                                  {"username", "Alice"},
                                                                  {"password", "pw"}});
    EXPECT_EQ(taken.status, 409);
    EXPECT_TRUE(taken.json().at("error").is_string());
    // The reverse: e-mail and user name are new, so only the key that already has an account can
    // cause the conflict.
    const HttpResult again = post("/api/v1/auth/email/register", {{"public_key", alice.public_key},
                                                                  {"email", "new@example.org"},
                                                                  {"username", "alice2"},
                                                                  {"password", "pw"}});
    EXPECT_EQ(again.status, 409);
}

TEST_F(EmailLoginTest, RegistrationRightAfterAFreshLoginSucceeds) {
    // As the client's own identity set-up does: log in with the key, name the profile, then
    // register; the login may have happened up to a minute before.
    const std::string token = log_in(server, alice);
    ASSERT_EQ(perform(HttpCall{"PATCH", server.rest_base() + "/api/v1/users/me",
                               json{{"nickname", "Alice"}}.dump(), token})
                  .status,
              200);
    // One second short of the minute after which a session counts as history; the next test uses
    // 61 seconds to land on the other side.
    server.advance_clock(std::chrono::seconds(59));
    log_in(server, alice);
    // The key already has an account from the logins above. Neither that, nor the nickname, nor
    // the two young sessions may block registration.
    register_alice();
    EXPECT_EQ(log_in_by_email("alice", "correct horse").status, 200);
}

TEST_F(EmailLoginTest, RegistrationCannotTakeOverAnAccountWithHistory) {
    struct Case {
        const char* name;
        // Gives the victim's account one kind of history, using the token of its fresh login where
        // the victim itself has to act.
        std::function<void(const std::string& victim_token)> history;
    };
    TestIdentity friend_of_victim;
    const std::string friend_token = log_in(server, friend_of_victim);
    // The callbacks capture by reference, so they see the identity that alice holds when they run,
    // not the one she had when this list was built.
    const std::vector<Case> cases{
        {"a contact request filed",
         [&](const std::string& victim_token) {
             post("/api/v1/contacts", {{"contact_pk", friend_of_victim.public_key}}, victim_token);
         }},
        {"a contact request received",
         [&](const std::string&) {
             post("/api/v1/contacts", {{"contact_pk", alice.public_key}}, friend_token);
         }},
        {"a chat",
         [&](const std::string& victim_token) {
             post("/api/v1/chats/direct", {{"peer_pk", friend_of_victim.public_key}}, victim_token);
         }},
        {"a session older than a minute",
         [&](const std::string&) { server.advance_clock(std::chrono::seconds(61)); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A new key for each case, so that the history of an earlier case cannot be what causes
        // the refusal.
        alice = TestIdentity();
        test.history(log_in(server, alice));
        const HttpResult takeover =
            post("/api/v1/auth/email/register", {{"public_key", alice.public_key},
                                                 {"email", "mallory@example.org"},
                                                 {"username", "mallory"},
                                                 {"password", "stolen"}});
        EXPECT_EQ(takeover.status, 409) << takeover.body;
        // Taken names answer 409 as well, so the text is what proves that the account's history
        // was the reason.
        EXPECT_EQ(takeover.json().at("error"), "this key's account is already in use");
        // The refused attempt must leave no login behind. The next case also registers the same
        // name and would otherwise fail on that.
        EXPECT_EQ(log_in_by_email("mallory", "stolen").status, 401);
    }
}

TEST_F(EmailLoginTest, SecondFactorHoldsTheLoginBackUntilAValidCode) {
    const auto secret = enable_second_factor(register_alice());

    const HttpResult held = log_in_by_email("alice", "correct horse");
    ASSERT_EQ(held.status, 200) << held.body;
    EXPECT_EQ(held.json().at("totp_required"), true);
    EXPECT_FALSE(held.json().contains("token"));
    const std::string temp_token = held.json().at("temp_token").get<std::string>();

    // One wrong code does not void the temporary token: the same token is used for the successful
    // verify below.
    const HttpResult wrong = post("/api/v1/auth/totp/verify",
                                  {{"temp_token", temp_token}, {"code", wrong_code(secret)}});
    EXPECT_EQ(wrong.status, 401);

    // A code of the previous 30-second step is still taken (the step after the one the
    // second factor was enabled with).
    server.advance_clock(std::chrono::seconds(30));
    // With the factor enabled in step s, this is the code of step s+1. The clock then moves on to
    // s+2, so the code is one step old when sent, yet newer than the spent one.
    const std::string code = devserver::totp_code(secret, server.now());
    server.advance_clock(std::chrono::seconds(30));
    const HttpResult verified =
        post("/api/v1/auth/totp/verify", {{"temp_token", temp_token}, {"code", code}});
    ASSERT_EQ(verified.status, 200) << verified.body;
    const std::string token = verified.json().at("token").get<std::string>();
    EXPECT_EQ(verified.json().at("user").at("public_key"), alice.public_key);
    // Calling a protected route shows that the token from verify is a working session.
    EXPECT_EQ(get(server.rest_base(), "/api/v1/me/2fa/status", token).json(),
              (json{{"enabled", true}}));

    // Sends the very same token and code again; the pair must not open a second session.
    const HttpResult reused =
        post("/api/v1/auth/totp/verify", {{"temp_token", temp_token}, {"code", code}});
    EXPECT_EQ(reused.status, 401);
}

TEST_F(EmailLoginTest, TemporaryTokenIsVoidAfterFiveWrongCodes) {
    const auto secret = enable_second_factor(register_alice());
    // Leaves the step whose code was spent on enabling, so that the code below can be accepted.
    server.advance_clock(std::chrono::seconds(30));
    const std::string code = devserver::totp_code(secret, server.now());
    const auto verify_after_wrong_codes = [&](int wrong_codes) {
        const std::string temp_token =
            log_in_by_email("alice", "correct horse").json().at("temp_token").get<std::string>();
        for (int attempt = 0; attempt < wrong_codes; ++attempt) {
            EXPECT_EQ(post("/api/v1/auth/totp/verify",
                           {{"temp_token", temp_token}, {"code", wrong_code(secret)}})
                          .status,
                      401);
        }
        return post("/api/v1/auth/totp/verify", {{"temp_token", temp_token}, {"code", code}});
    };
    // Five wrong codes come first on purpose: the right code is then refused and stays unspent for
    // the next line. Four wrong codes on a new token still let it through, although nine have been
    // sent in all, so the count belongs to the token and not to the account.
    EXPECT_EQ(verify_after_wrong_codes(5).status, 401);
    EXPECT_EQ(verify_after_wrong_codes(4).status, 200);
}

TEST_F(EmailLoginTest, ACodeIsTakenOnlyOnce) {
    const auto secret = enable_second_factor(register_alice());
    // Each call logs in again for its own temporary token, so a refusal can only be due to the
    // code.
    const auto verify = [&](const std::string& code) {
        const std::string temp_token =
            log_in_by_email("alice", "correct horse").json().at("temp_token").get<std::string>();
        return post("/api/v1/auth/totp/verify", {{"temp_token", temp_token}, {"code", code}})
            .status;
    };
    // The code that enabled the second factor, then a fresh one twice.
    EXPECT_EQ(verify(devserver::totp_code(secret, server.now())), 401);
    server.advance_clock(std::chrono::seconds(30));
    // With enabling in step s, this is the code of s+1. The later call with now() + 30 uses s+2
    // while the clock is still in s+1, so a code one step ahead is accepted too.
    const std::string fresh = devserver::totp_code(secret, server.now());
    EXPECT_EQ(verify(fresh), 200);
    EXPECT_EQ(verify(fresh), 401);
    // Once a code of the next step is taken, the current step's is too old.
    EXPECT_EQ(verify(devserver::totp_code(secret, server.now() + 30)), 200);
    EXPECT_EQ(verify(devserver::totp_code(secret, server.now())), 401);
}

TEST_F(EmailLoginTest, TemporaryTokenExpires) {
    const auto secret = enable_second_factor(register_alice());
    const std::string temp_token =
        log_in_by_email("alice", "correct horse").json().at("temp_token").get<std::string>();
    // The code is computed after this move and is at least ten steps newer than the spent one, so
    // the refusal comes from the age of the token.
    server.advance_clock(std::chrono::seconds(301));
    const HttpResult late =
        post("/api/v1/auth/totp/verify",
             {{"temp_token", temp_token}, {"code", devserver::totp_code(secret, server.now())}});
    EXPECT_EQ(late.status, 401);
}

TEST_F(EmailLoginTest, DisablingNeedsACurrentCode) {
    const std::string token = register_alice();
    const auto secret = enable_second_factor(token);
    // Built by hand because the post helper cannot send a DELETE with a JSON body.
    const auto disable = [&](const std::string& code) {
        return perform(HttpCall{"DELETE", server.rest_base() + "/api/v1/me/2fa",
                                json{{"code", code}}.dump(), token});
    };
    EXPECT_EQ(disable(wrong_code(secret)).status, 400);
    // The code that enabled it is spent.
    EXPECT_EQ(disable(devserver::totp_code(secret, server.now())).status, 400);
    server.advance_clock(std::chrono::seconds(30));
    EXPECT_EQ(disable(devserver::totp_code(secret, server.now())).status, 200);
    // With the factor off, the password alone gives a session token again.
    EXPECT_EQ(log_in_by_email("alice", "correct horse").json().contains("token"), true);
}

}  // namespace
}  // namespace lumora::testing
