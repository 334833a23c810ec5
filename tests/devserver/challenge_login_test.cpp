/*
 * Tests the login in which a client asks for a challenge, signs it with its key and trades the
 * signature for a session token. The helpers challenge_for() and verify() are the two requests,
 * and TestIdentity supplies keys and signatures. One test follows a good login to an authorised
 * request, one varies the case of the digits, and a table of faulty proofs checks that each gets
 * 401 and no token.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "support/http_client.hpp"
#include "support/test_account.hpp"

namespace lumora::testing {
namespace {

using devserver::DevServer;
using nlohmann::json;

class ChallengeLoginTest : public ::testing::Test {
  protected:
    // The status check does not stop the helper; if the answer has no challenge, at() throws and
    // ends the test.
    std::string challenge_for(const TestIdentity& identity) {
        const HttpResult answer = post_json(server.rest_base(), "/api/v1/auth/challenge",
                                            {{"public_key", identity.public_key}});
        EXPECT_EQ(answer.status, 200) << answer.body;
        return answer.json().at("challenge").get<std::string>();
    }

    HttpResult verify(const std::string& public_key, const std::string& challenge,
                      const std::string& signature) {
        return post_json(
            server.rest_base(), "/api/v1/auth/verify",
            {{"public_key", public_key}, {"challenge", challenge}, {"signature", signature}});
    }

    DevServer server{test_server_options()};
    TestIdentity alice;
    TestIdentity bob;
};

TEST_F(ChallengeLoginTest, RealSignatureOpensASessionThatAuthorisesRequests) {
    const std::string challenge = challenge_for(alice);
    // Sixty-four hex digits stand for 32 bytes.
    ASSERT_EQ(challenge.size(), 64u);
    EXPECT_TRUE(std::all_of(challenge.begin(), challenge.end(),
                            [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }));

    const HttpResult verified =
        verify(alice.public_key, challenge, alice.sign_challenge(challenge));
    ASSERT_EQ(verified.status, 200) << verified.body;
    const std::string token = verified.json().at("token").get<std::string>();
    EXPECT_EQ(verified.json().at("user").at("public_key"), alice.public_key);

    // The token has to work on a route that needs a session, not merely be present in the answer.
    const HttpResult status = get(server.rest_base(), "/api/v1/me/2fa/status", token);
    EXPECT_EQ(status.status, 200);
    EXPECT_EQ(status.json(), (json{{"enabled", false}}));
}

TEST_F(ChallengeLoginTest, ChallengeInUpperCaseDigitsIsTheSameChallenge) {
    std::string challenge = challenge_for(alice);
    // Signed before the digits are changed, so the server gets a signature made from the
    // lower-case text together with an upper-case challenge, and has to treat both spellings as
    // one value.
    const std::string signature = alice.sign_challenge(challenge);
    std::transform(challenge.begin(), challenge.end(), challenge.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    EXPECT_EQ(verify(alice.public_key, challenge, signature).status, 200);
}

TEST_F(ChallengeLoginTest, RefusesEveryProofThatDoesNotHold) {
    struct Case {
        // Each closure runs only when the loop reaches its case, so challenges are requested then
        // and not while the table is built.
        const char* name;
        // Answers the verify request's (public key, challenge, signature).
        std::function<std::array<std::string, 3>()> prepare;
    };
    const std::vector<Case> cases{
        {"signature by another key",
         [&] {
             const auto c = challenge_for(alice);
             // The signature is genuine but Bob's, while the request names Alice's key.
             return std::array{alice.public_key, c, bob.sign_challenge(c)};
         }},
        {"signature over other bytes",
         [&] {
             const auto c = challenge_for(alice);
             // The right key signs 64 zeros instead of the challenge that is sent along.
             return std::array{alice.public_key, c, alice.sign_challenge(std::string(64, '0'))};
         }},
        {"signature that is not hex",
         [&] {
             // Wrapped in std::string because std::array deduces its element type only when all
             // three values have the same one.
             return std::array{alice.public_key, challenge_for(alice), std::string("zz")};
         }},
        {"challenge issued to another key",
         [&] {
             const auto c = challenge_for(bob);
             // Alice's signature is valid for these bytes, so only the link between a challenge
             // and the key it was issued to can refuse it.
             return std::array{alice.public_key, c, alice.sign_challenge(c)};
         }},
        {"challenge the service never issued",
         [&] {
             const std::string c(64, 'a');
             // The form and the signature are both right; the server simply has no record of this
             // value.
             return std::array{alice.public_key, c, alice.sign_challenge(c)};
         }},
        {"reused challenge",
         [&] {
             const auto c = challenge_for(alice);
             // The first use has to succeed, or the refusal of the second would say nothing about
             // reuse.
             EXPECT_EQ(verify(alice.public_key, c, alice.sign_challenge(c)).status, 200);
             return std::array{alice.public_key, c, alice.sign_challenge(c)};
         }},
        {"challenge spent by a wrong signature",
         [&] {
             const auto c = challenge_for(alice);
             // A failed attempt uses the challenge up too, so the correct signature that follows
             // comes too late.
             EXPECT_EQ(verify(alice.public_key, c, bob.sign_challenge(c)).status, 401);
             return std::array{alice.public_key, c, alice.sign_challenge(c)};
         }},
        {"expired challenge",
         [&] {
             const auto c = challenge_for(alice);
             // The server's clock is moved instead of waiting. It stays moved for whatever runs
             // later on this server, which is why this case is best kept last.
             server.advance_clock(std::chrono::seconds(301));
             return std::array{alice.public_key, c, alice.sign_challenge(c)};
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Preparing comes before the request, so any earlier verify call made by a case has
        // finished by now.
        const auto [key, challenge, signature] = test.prepare();
        const HttpResult answer = verify(key, challenge, signature);
        EXPECT_EQ(answer.status, 401) << answer.body;
        EXPECT_TRUE(answer.json().at("error").is_string());
        EXPECT_FALSE(answer.json().contains("token"));
    }
}

}  // namespace
}  // namespace lumora::testing
