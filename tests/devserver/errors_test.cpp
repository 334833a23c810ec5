/*
 * Sends the development server malformed, unauthorised and oversized requests and checks that
 * refusals carry a fitting status and a JSON object with an error text. Ordinary requests go
 * through the HTTP client, while those that need exact control of the bytes are written raw to the
 * port. The size tests probe both sides of the limits: what is too large is refused, and what fits
 * is accepted. Each test starts its own server, so changed options stay local to it.
 */
#include <gtest/gtest.h>

#include "support/http_client.hpp"
#include "support/test_account.hpp"

namespace lumora::testing {
namespace {

using devserver::DevServer;
using nlohmann::json;

TEST(ErrorAnswers, AreJsonWithAFittingStatus) {
    DevServer server{test_server_options()};
    TestIdentity alice;
    const std::string token = log_in(server, alice);
    struct Case {
        const char* name;
        // Holds the method, the full URL, then an optional body and bearer token. Cases that need
        // a token but no body pass std::nullopt to skip the body.
        HttpCall call;
        long status;
        const char* error;  // the exact text where it matters, else empty
    };
    const std::string base = server.rest_base();
    const std::string challenge = base + "/api/v1/auth/challenge";
    // The error texts separate refusals that share a status. An unknown route says "not found",
    // while the path with %2F says "user not found": it reached the user route with the slash as
    // part of the name, instead of being split into one more segment.
    const std::vector<Case> cases{
        {"malformed JSON", {"POST", challenge, "{\"public_key\":"}, 400, ""},
        {"JSON that is not an object", {"POST", challenge, "[1]"}, 400, ""},
        {"missing field", {"POST", challenge, "{}"}, 400, "missing field: public_key"},
        {"mistyped field", {"POST", challenge, "{\"public_key\":5}"}, 400, ""},
        {"not a public key", {"POST", challenge, "{\"public_key\":\"abc\"}"}, 400, ""},
        {"overlong public key",
         {"POST", challenge, json{{"public_key", std::string(20000, '2')}}.dump()},
         400,
         ""},
        {"nested beyond 64 levels",
         {"POST", challenge,
          "{\"public_key\":" + std::string(200'000, '[') + std::string(200'000, ']') + "}"},
         400,
         "JSON nested too deeply"},
        {"unknown route", {"GET", base + "/api/v1/nowhere"}, 404, "not found"},
        {"known route, other method", {"GET", challenge}, 405, ""},
        {"no bearer token", {"GET", base + "/api/v1/me/sessions"}, 401, ""},
        {"unknown bearer token",
         {"GET", base + "/api/v1/me/sessions", std::nullopt, "not-a-session"},
         401,
         ""},
        {"escaped slash stays inside its segment",
         {"GET", base + "/api/v1/users/a%2Fb", std::nullopt, token},
         404,
         "user not found"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const HttpResult answer = perform(test.call);
        EXPECT_EQ(answer.status, test.status) << answer.body;
        const json body = answer.json();
        ASSERT_TRUE(body.at("error").is_string());
        // Tests the first character, which is the terminating zero for an empty text, so the
        // wording is compared only in cases that give one.
        if (*test.error) {
            EXPECT_EQ(body.at("error"), test.error);
        }
    }
}

TEST(ErrorAnswers, RawRequestsGetAStatusAndAJsonBody) {
    DevServer server{test_server_options()};
    TestIdentity alice;
    const std::string token = log_in(server, alice);
    struct Case {
        const char* name;
        std::string bytes;
        const char* status_line;
        bool refused;  // the body is the JSON error
    };
    // Connection: close asks the server to end the connection after its answer, so no further
    // response follows on it.
    const std::string close = "Host: 127.0.0.1\r\nConnection: close\r\n";
    const std::vector<Case> cases{
        {"garbage request line", "\x01\x02 nonsense\r\n\r\n", "HTTP/1.1 400", true},
        {"20 KiB header",
         "GET /api/v1/me/2fa/status HTTP/1.1\r\n" + close +
             "X-Filler: " + std::string(20 * 1024, 'f') + "\r\n\r\n",
         "HTTP/1.1 431", true},
        {"bearer scheme in another case",
         "GET /api/v1/me/2fa/status HTTP/1.1\r\n" + close + "Authorization: bEARER " + token +
             "\r\n\r\n",
         "HTTP/1.1 200", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string answer = raw_exchange(server.port(), test.bytes);
        EXPECT_TRUE(answer.starts_with(test.status_line)) << answer.substr(0, 200);
        // The first empty line ends the headers; the 4 added below skips its "\r\n\r\n" so that
        // only the body is parsed.
        const std::size_t body_start = answer.find("\r\n\r\n");
        ASSERT_NE(body_start, std::string::npos);
        // With exceptions turned off, a body that is not JSON gives a discarded value. That is not
        // an object, so the check below fails for a refused case instead of throwing.
        const json body = json::parse(answer.substr(body_start + 4), nullptr, false);
        EXPECT_EQ(body.is_object() && body.contains("error"), test.refused) << body;
    }
}

TEST(ErrorAnswers, BodyOverTheLimitIsRefusedAndTheServiceGoesOn) {
    DevServer server{test_server_options()};
    // Declares 67108865 bytes, one more than 64 MiB, but sends only the opening brace. The 413
    // therefore has to come from the declared length, without waiting for the body.
    const std::string answer =
        raw_exchange(server.port(),
                     "POST /api/v1/auth/challenge HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                     "application/json\r\nContent-Length: " +
                         std::to_string(64 * 1024 * 1024 + 1) + "\r\n\r\n{");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 413")) << answer;

    // The same server must still serve a normal request after the refusal.
    TestIdentity alice;
    EXPECT_EQ(
        post_json(server.rest_base(), "/api/v1/auth/challenge", {{"public_key", alice.public_key}})
            .status,
        200);
}

TEST(ErrorAnswers, MessageWhoseFrameWouldPassTheSocketLimitIsRefused) {
    constexpr std::size_t limit = 64 * 1024;
    auto options = test_server_options();
    options.message_size_limit = limit;
    DevServer server{options};
    TestIdentity alice;
    const std::string token = log_in(server, alice);
    // The peer is a throwaway key that never logs in; the chat needs only its public key.
    const std::string chat_id = post_json(server.rest_base(), "/api/v1/chats/direct",
                                          {{"peer_pk", TestIdentity().public_key}}, token)
                                    .json()
                                    .at("id")
                                    .get<std::string>();
    // For limit - 40 the content is 65496 characters. Compact JSON adds 29 around it, so the body
    // is 65525 bytes, 11 under the limit of 65536, and what is refused is the larger frame built
    // from it.
    const auto post_content_of = [&](std::size_t size) {
        return post_json(server.rest_base(), "/api/v1/chats/" + chat_id + "/messages",
                         {{"content", std::string(size, 'p')}, {"type", "image"}}, token);
    };
    // The body fits the limit, the frame with its chat, key and time around it does not.
    const HttpResult refused = post_content_of(limit - 40);
    EXPECT_EQ(refused.status, 413);
    // The text shows that the frame check refused the message, since an oversized body is answered
    // with 413 too.
    EXPECT_EQ(refused.json().at("error"), "content too large for a WebSocket frame");
    // Leaving 400 bytes is enough room for the fields around the content, so the check does not
    // refuse messages that fit.
    EXPECT_EQ(post_content_of(limit - 400).status, 200);
}

TEST(ErrorAnswers, LargeBodyWithinTheLimitIsRead) {
    DevServer server{test_server_options()};
    TestIdentity alice;
    const std::string token = log_in(server, alice);
    // Over the 1 MiB the HTTP library would accept by default.
    const std::string content(1024 * 1024 + 4096, 'p');
    // The options are left as the tests' defaults, so both the body limit and the frame limit must
    // have room for this content of 1052672 bytes.
    const HttpResult chat = post_json(server.rest_base(), "/api/v1/chats/direct",
                                      {{"peer_pk", TestIdentity().public_key}}, token);
    const HttpResult posted =
        post_json(server.rest_base(),
                  "/api/v1/chats/" + chat.json().at("id").get<std::string>() + "/messages",
                  {{"content", content}, {"type", "image"}}, token);
    // Prints only the start of the body, to keep a failure message short.
    EXPECT_EQ(posted.status, 200) << posted.body.substr(0, 200);
}

}  // namespace
}  // namespace lumora::testing
