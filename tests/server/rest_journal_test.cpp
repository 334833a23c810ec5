// What the client puts on the wire for a REST call, as the devserver's raw
// journal saw it.
#include <gtest/gtest.h>

#include "common/error.hpp"
#include "server/rest_call.hpp"
#include "server/server_client.hpp"
#include "support/run_coroutine.hpp"
#include "support/session_fixture.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using testing::run_coroutine;

// Gives each test a development server and a client with a session on it. Tests look at the
// request as recorded by the server, so what the client claims to have sent plays no part.
class RestJournalTest : public ::testing::Test {
  protected:
    RestJournalTest() : client_(options()) { client_.set_session("tok-7", "ACCOUNT"); }

    ServerClientOptions options() {
        ServerClientOptions options;
        options.rest_base = server_.rest_base();
        options.websocket_url = server_.websocket_url();
        options.timeout = std::chrono::seconds(10);
        return options;
    }

    // Sends the call; the devserver's answer (mostly a refusal of the made-up
    // token) does not matter here.
    devserver::JournalEntry sent(RestCall call) {
        // The journal must be empty before the call, or earlier requests would be counted with
        // this one.
        server_.clear_journal();
        // Empty texts keep a refused status from being raised as an error, so the request can
        // still be examined.
        run_coroutine(call_service(client_, std::move(call), RestTexts{}));
        const auto journal = server_.journal();
        // Also catches a repeated or additional request. It throws because gtest's ASSERT macros
        // cannot be used in a function that returns a value.
        if (journal.size() != 1)
            throw std::runtime_error("expected one request, got " + std::to_string(journal.size()));
        return journal.front();
    }

    // Must stay above client_, since options() reads the server's addresses while the client is
    // being built.
    devserver::DevServer server_{testing::dev_server_options()};
    ServerClient client_;
};

TEST_F(RestJournalTest, EachValueArrivesAsOneEncodedSegment) {
    // Each byte outside the permitted set is encoded by itself, so the two-byte letter D0 98
    // becomes "%D0%98". Encoded slashes keep "../../_control/journal" within one segment. Three
    // dots have no special meaning in a path and pass unchanged.
    const struct {
        std::string value;
        std::string target;
    } cases[] = {
        {"5HueCGU8rMjxEXxiPuD5BDku4MkFqeZyd4dZ1jvhTVqv",
         "/api/v1/users/5HueCGU8rMjxEXxiPuD5BDku4MkFqeZyd4dZ1jvhTVqv"},
        {"a/b", "/api/v1/users/a%2Fb"},
        {"x?admin=1#frag", "/api/v1/users/x%3Fadmin%3D1%23frag"},
        {"../../_control/journal", "/api/v1/users/..%2F..%2F_control%2Fjournal"},
        {"%2e%2e", "/api/v1/users/%252e%252e"},
        {"name with space+plus", "/api/v1/users/name%20with%20space%2Bplus"},
        {"...", "/api/v1/users/..."},
        {"\xD0\x98\xD0\xBC\xD1\x8F", "/api/v1/users/%D0%98%D0%BC%D1%8F"},
    };
    for (const auto& c : cases) {
        const auto entry = sent(RestCall{
            "GET", client_.url("/api/v1/users/{user}", {{"user", c.value}}), std::nullopt});
        EXPECT_EQ(entry.target, c.target) << c.value;
    }
}

TEST_F(RestJournalTest, DotSegmentsAreRefusedBeforeAnythingIsSent) {
    server_.clear_journal();
    for (const std::string value : {"", ".", ".."}) {
        try {
            // Building the URL is enough to fail; no call follows. Were ".." accepted,
            // "/api/v1/chats/../messages" would resolve to "/api/v1/messages", a different
            // resource.
            client_.url("/api/v1/chats/{chat}/messages", {{"chat", value}});
            ADD_FAILURE() << "accepted '" << value << "'";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), "Invalid path segment");
        }
    }
    EXPECT_TRUE(server_.journal().empty());
}

TEST_F(RestJournalTest, ABodyAndItsContentTypeGoOnlyWithCallsThatSendOne) {
    // A missing body and a body with a null member are different things: the second PUT sends
    // {"value":null} with its content type, the first sends neither. The token is switched
    // independently of the body.
    const struct {
        const char* method;
        std::optional<json> body;
        bool with_token;
    } cases[] = {
        {"POST", json{{"public_key", "K"}}, false},
        {"POST", std::nullopt, true},
        {"GET", std::nullopt, true},
        {"PUT", std::nullopt, true},
        {"PUT", json{{"value", nullptr}}, true},
        {"PATCH", json{{"nickname", "Анна"}}, true},
        {"DELETE", std::nullopt, true},
    };
    for (const auto& c : cases) {
        const auto entry =
            sent(RestCall{c.method, client_.url("/api/v1/things"), c.body, c.with_token});
        const std::string label = std::string(c.method) + (c.body ? " with body" : "");
        EXPECT_EQ(entry.method, c.method);
        if (c.body) {
            EXPECT_EQ(entry.header("Content-Type"), "application/json") << label;
            EXPECT_EQ(json::parse(entry.body), *c.body) << label;
        } else {
            // An absent header is nullopt, so one sent with an empty value would fail here.
            EXPECT_EQ(entry.header("Content-Type"), std::nullopt) << label;
            EXPECT_EQ(entry.body, "") << label;
        }
        EXPECT_EQ(entry.header("Authorization"),
                  c.with_token ? std::optional<std::string>("Bearer tok-7") : std::nullopt)
            << label;
    }
}

}  // namespace
}  // namespace lumora
