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
        HttpCall call;
        long status;
        const char* error;  // the exact text where it matters, else empty
    };
    const std::string base = server.rest_base();
    const std::string challenge = base + "/api/v1/auth/challenge";
    const std::vector<Case> cases{
        {"malformed JSON", {"POST", challenge, "{\"public_key\":"}, 400, ""},
        {"JSON that is not an object", {"POST", challenge, "[1]"}, 400, ""},
        {"missing field", {"POST", challenge, "{}"}, 400, "missing field: public_key"},
        {"mistyped field", {"POST", challenge, "{\"public_key\":5}"}, 400, ""},
        {"not a public key", {"POST", challenge, "{\"public_key\":\"abc\"}"}, 400, ""},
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
        if (*test.error) {
            EXPECT_EQ(body.at("error"), test.error);
        }
    }
}

TEST(ErrorAnswers, BodyOverTheLimitIsRefusedAndTheServiceGoesOn) {
    DevServer server{test_server_options()};
    const std::string answer =
        raw_exchange(server.port(),
                     "POST /api/v1/auth/challenge HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                     "application/json\r\nContent-Length: " +
                         std::to_string(64 * 1024 * 1024 + 1) + "\r\n\r\n{");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 413")) << answer;

    TestIdentity alice;
    EXPECT_EQ(
        post_json(server.rest_base(), "/api/v1/auth/challenge", {{"public_key", alice.public_key}})
            .status,
        200);
}

TEST(ErrorAnswers, LargeBodyWithinTheLimitIsRead) {
    DevServer server{test_server_options()};
    TestIdentity alice;
    const std::string token = log_in(server, alice);
    // Over the 1 MiB the HTTP library would accept by default.
    const std::string content(1024 * 1024 + 4096, 'p');
    const HttpResult chat = post_json(server.rest_base(), "/api/v1/chats/direct",
                                      {{"peer_pk", TestIdentity().public_key}}, token);
    const HttpResult posted =
        post_json(server.rest_base(),
                  "/api/v1/chats/" + chat.json().at("id").get<std::string>() + "/messages",
                  {{"content", content}, {"type", "image"}}, token);
    EXPECT_EQ(posted.status, 200) << posted.body.substr(0, 200);
}

}  // namespace
}  // namespace lumora::testing
