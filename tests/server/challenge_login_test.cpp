// The challenge login against the devserver, through `server_connect`.
#include <gtest/gtest.h>
#include <sodium.h>

#include "common/hex.hpp"
#include "support/session_fixture.hpp"

namespace lumora {
namespace {

using devserver::ScriptedAnswer;
using nlohmann::json;
using testing::challenge_path;

constexpr const char* verify_path = "/api/v1/auth/verify";

// An empty string passes as well, because all_of holds on an empty range, so the caller checks the
// length separately.
bool is_lower_hex(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

class ChallengeLoginTest : public ::testing::Test {
  protected:
    // The verify request the login sent, checked for a valid signature by the
    // user's key over the bytes of its challenge.
    json checked_verify_request() {
        const auto verifies = testing::requests_to(server_, verify_path);
        // Throws instead of using ASSERT, which needs a void function, and GoogleTest reports the
        // exception as a failure. A test that logs in repeatedly must clear the journal before
        // each login, or the count here goes past one.
        if (verifies.size() != 1)
            throw std::runtime_error("expected one verify request");
        const json body = json::parse(verifies[0].body);
        EXPECT_EQ(body["public_key"], user_.public_key());
        const std::string signature = body["signature"];
        // An Ed25519 signature is 64 bytes, hence 128 hex digits.
        EXPECT_EQ(signature.size(), 128u);
        EXPECT_TRUE(is_lower_hex(signature)) << signature;
        const auto signature_bytes = hex_decode(signature);
        const auto message = hex_decode(body["challenge"].get<std::string>());
        EXPECT_TRUE(signature_bytes && message);
        // EXPECT does not stop the function, so this guard keeps an empty optional from being
        // dereferenced after a failed decode.
        if (signature_bytes && message) {
            // libsodium returns 0 for a signature that verifies. The message is the decoded
            // challenge, so a signature over its hex text would fail here.
            EXPECT_EQ(
                crypto_sign_verify_detached(signature_bytes->data(), message->data(),
                                            message->size(), user_.identity().public_key().data()),
                0);
        }
        return body;
    }

    devserver::DevServer server_{testing::dev_server_options()};
    // Built from server_, so it must stay declared after it: members are constructed in this order
    // and destroyed in reverse.
    testing::SessionUser user_{server_, {}};
};

TEST_F(ChallengeLoginTest, SignsTheChallengeAndStartsTheSession) {
    const auto answer = user_.app().call("server_connect");
    ASSERT_TRUE(answer.resolved) << answer.value;
    // The page never sees the bearer token.
    EXPECT_EQ(answer.value, nullptr);

    const auto challenges = testing::requests_to(server_, challenge_path);
    ASSERT_EQ(challenges.size(), 1u);
    EXPECT_EQ(challenges[0].method, "POST");
    // Compares the whole body, so an additional member in the challenge request fails the test
    // too.
    EXPECT_EQ(json::parse(challenges[0].body), (json{{"public_key", user_.public_key()}}));
    const json verify = checked_verify_request();
    // The helper has already read public_key, signature and challenge; the size shows that nothing
    // else is sent along.
    EXPECT_EQ(verify.size(), 3u);

    // The WebSocket comes up separately from the command's answer, so its arrival is polled for.
    // The token it carries is then the reference for the stored setting and the client's own copy.
    ASSERT_TRUE(testing::eventually([&] { return server_.connections().size() == 1; }));
    const std::string token = server_.connections()[0].token;
    EXPECT_EQ(user_.setting("server_token"), token);
    EXPECT_EQ(user_.client()->token(), token);
    EXPECT_EQ(user_.status()["public_key"], user_.public_key());
    EXPECT_EQ(user_.status()["authenticated"], true);
}

TEST_F(ChallengeLoginTest, EchoesTheChallengeTextAndSignsItsBytes) {
    // Each case pairs the challenge text with the bytes it stands for. "00FF" and "00ff" decode
    // alike, yet each must go back in the spelling it came in, so a login that re-encoded the
    // bytes would fail on the capitals.
    const struct {
        std::string challenge;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"00ff", {0x00, 0xff}},
        {"00FF", {0x00, 0xff}},
        // The longest challenge signed: one byte short of an envelope's fixed part.
        {std::string(116, 'A') + "bC",
         [] {
             // 116 digits 'A' make 58 bytes of 0xAA, and "bC" makes the 59th, 0xBC, with mixed
             // case inside one pair.
             std::vector<std::uint8_t> bytes(59, 0xAA);
             bytes.back() = 0xBC;
             return bytes;
         }()},
    };
    // Virtual time is not advanced in this test, so the waits of earlier cases stay pending and
    // the expected number grows 1, 2, 3.
    std::size_t refused_chains = 0;
    for (const auto& c : cases) {
        // Leaves just this case's verify request for checked_verify_request to find.
        server_.clear_journal();
        server_.script_next("POST", challenge_path,
                            {.body = json{{"challenge", c.challenge}}.dump()});
        server_.script_next("POST", verify_path, {.body = R"({"token":"tok-scripted"})"});
        const auto answer = user_.app().call("server_connect");
        EXPECT_TRUE(answer.resolved) << c.challenge << ": " << answer.value;
        const json verify = checked_verify_request();
        EXPECT_EQ(verify["challenge"], c.challenge);
        EXPECT_EQ(hex_decode(verify["challenge"].get<std::string>()), c.bytes);
        // The service refuses the made-up token: the chain settles in its wait.
        ASSERT_TRUE(user_.app().sleeper->wait_for_pending(++refused_chains));
    }
}

TEST_F(ChallengeLoginTest, AFailedLoginStoresNothing) {
    // 120 digits are 60 bytes, one more than the longest challenge that the previous test sees
    // signed.
    const std::string sixty_bytes(120, 'a');
    const struct {
        // An empty optional leaves that step to the devserver's own answer, so each row breaks the
        // login at one place.
        std::optional<ScriptedAnswer> challenge;
        std::optional<ScriptedAnswer> verify;
        std::string failure;  // a prefix where the reader's own text follows
        bool verify_sent;
    } cases[] = {
        {ScriptedAnswer{.status = 503, .body = "down", .content_type = "text/plain"}, std::nullopt,
         "Challenge error 503 Service Unavailable: down", false},
        {ScriptedAnswer{.body = "<html>"}, std::nullopt, "Challenge parse error: ", false},
        {ScriptedAnswer{.body = R"({"data":{"challenge":"00ff"}})"}, std::nullopt,
         "No challenge in response", false},
        {ScriptedAnswer{.body = R"({"challenge":255})"}, std::nullopt, "No challenge in response",
         false},
        {ScriptedAnswer{.body = R"({"challenge":"0f0"})"}, std::nullopt,
         "Invalid challenge hex: Odd number of digits", false},
        {ScriptedAnswer{.body = R"({"challenge":"0g"})"}, std::nullopt,
         "Invalid challenge hex: Invalid character 'g' at position 1", false},
        {ScriptedAnswer{.body = json{{"challenge", sixty_bytes}}.dump()}, std::nullopt,
         "Invalid challenge length", false},
        {std::nullopt,
         ScriptedAnswer{.status = 401, .body = R"({"error":"signature verification failed"})"},
         R"(Auth verify error 401 Unauthorized: {"error":"signature verification failed"})", true},
        {std::nullopt, ScriptedAnswer{.body = "{}"}, "No token in auth response", true},
        {std::nullopt, ScriptedAnswer{.body = R"({"data":{"token":"t"}})"},
         "No token in auth response", true},
        {std::nullopt, ScriptedAnswer{.body = "tok"}, "Auth response parse error: ", true},
    };
    // All cases run on one session, so whatever a failed login left behind would still be there
    // for the checks after the loop.
    for (const auto& c : cases) {
        server_.clear_journal();
        if (c.challenge)
            server_.script_next("POST", challenge_path, *c.challenge);
        if (c.verify)
            server_.script_next("POST", verify_path, *c.verify);
        const auto answer = user_.app().call("server_connect");
        EXPECT_FALSE(answer.resolved) << c.failure;
        // A value that is no string becomes "", which matches none of the expected texts and so
        // fails the comparison instead of throwing.
        const std::string text = answer.value.is_string() ? answer.value.get<std::string>() : "";
        // Compares as many characters as the row gives, which lets "Challenge parse error: " match
        // whatever the JSON reader adds. A shorter answer simply compares unequal.
        EXPECT_EQ(text.substr(0, c.failure.size()), c.failure);
        // Shows how far the login got: a challenge that is refused must not lead to a verify
        // request.
        EXPECT_EQ(testing::requests_to(server_, verify_path).size(), c.verify_sent ? 1u : 0u)
            << c.failure;
    }
    EXPECT_EQ(user_.status(),
              (json{{"connected", false}, {"authenticated", false}, {"public_key", nullptr}}));
    EXPECT_EQ(user_.setting("server_token"), std::nullopt);
    EXPECT_TRUE(server_.connections().empty());
    EXPECT_FALSE(user_.client()->identity().has_value());
}

TEST_F(ChallengeLoginTest, ALoginOvertakenByANewerOneStoresNothing) {
    // The first login's token comes late; a second login starts meanwhile.
    server_.script_next(
        "POST", verify_path,
        {.body = R"({"token":"tok-late"})", .delay = std::chrono::milliseconds(300)});
    auto& app = user_.app();
    // The count before the invocation is the index under which the first login's answer is fetched
    // below.
    const std::size_t first = app.probe.invocation_count();
    // Handed over directly because app.call would wait for the answer, and the second login has to
    // start while this one is still open.
    app.app->handle_invocation(app.probe.invocation("server_connect"));
    // The first login must have reached the verify step before the second begins, otherwise the
    // second could take the delayed scripted answer.
    ASSERT_TRUE(testing::eventually(
        [&] { return testing::requests_to(server_, verify_path).size() == 1; }));
    const auto second = app.call("server_connect");
    ASSERT_TRUE(second.resolved) << second.value;

    const auto overtaken = app.probe.wait(first);
    ASSERT_TRUE(overtaken);
    EXPECT_FALSE(overtaken->resolved);
    EXPECT_EQ(overtaken->value, "Login superseded");

    ASSERT_TRUE(testing::eventually([&] { return server_.connections().size() == 1; }));
    const std::string token = server_.connections()[0].token;
    // The late token arrives after the newer login has begun, and must replace neither the
    // client's token nor the stored setting.
    EXPECT_NE(token, "tok-late");
    EXPECT_EQ(user_.client()->token(), token);
    EXPECT_EQ(user_.setting("server_token"), token);
}

}  // namespace
}  // namespace lumora
