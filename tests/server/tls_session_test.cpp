// The session over TLS: verified against a test CA, refused for a wrong host name
// or an unknown issuer.
#include <gtest/gtest.h>

#include "common/log.hpp"
#include "support/log_capture.hpp"
#include "support/session_fixture.hpp"

namespace lumora {
namespace {

using nlohmann::json;

// The devserver's address under another name for the same loopback host.
std::string by_name(const std::string& url) {
    // The URL must contain this text: without it `find` gives npos and `replace` throws
    // std::out_of_range. Scheme, port and path stay as they are, so the same server is reached and
    // only the name checked against its certificate changes.
    const std::string ip = "127.0.0.1";
    std::string renamed = url;
    renamed.replace(renamed.find(ip), ip.size(), "localhost");
    return renamed;
}

class TlsSessionTest : public ::testing::Test {
  protected:
    devserver::DevServer server_{testing::dev_server_options(true)};
};

TEST_F(TlsSessionTest, LogsInAndConnectsOverVerifiedTls) {
    testing::SessionUser user(server_, {.nickname = "ann", .adjust_client = [](auto& options) {
                                            options.ca_file = testing::test_ca_file();
                                        }});
    // Guards the test's premise: `rfind` with position 0 matches only at the start, so a plain
    // HTTP address would stop the test here.
    ASSERT_EQ(server_.rest_base().rfind("https://", 0), 0u);
    const auto answer = user.app().call("server_connect");
    ASSERT_TRUE(answer.resolved) << answer.value;
    ASSERT_TRUE(user.wait_for_event("server-connected"));
    // The client's event does not show that the service has listed the connection yet, so the push
    // waits for that.
    ASSERT_TRUE(testing::eventually([&] { return server_.connections().size() == 1; }));
    // A frame that comes through as an event shows that the socket carries data, beyond having
    // opened.
    server_.push_text(user.public_key(), R"({"type":"call_hangup","payload":{"from_pk":"P"}})");
    ASSERT_TRUE(user.wait_for_event("call-hangup"));
    EXPECT_EQ(user.events().back().payload, (json{{"from_pk", "P"}}));
}

TEST_F(TlsSessionTest, RestCallsAreRefusedWithoutATrustedCertificateForTheHost) {
    // Each case has a single fault: the wrong host name comes with the right CA, and the missing
    // CA with the right host name. The reason found in the text can then be put down to that
    // fault.
    const struct {
        const char* label;
        bool wrong_host;
        bool with_ca;
        const char* reason;  // part of the transport's text
    } cases[] = {
        {"wrong host name", true, true, "localhost"},
        {"unknown issuer", false, false, "certificate"},
    };
    for (const auto& c : cases) {
        testing::SessionUser user(server_, {.nickname = "ann", .adjust_client = [&](auto& options) {
                                                if (c.wrong_host)
                                                    options.rest_base = by_name(options.rest_base);
                                                if (c.with_ca)
                                                    options.ca_file = testing::test_ca_file();
                                            }});
        // All cases share one server, so the journal is emptied for the check at the end to cover
        // this case alone.
        server_.clear_journal();
        const auto answer = user.app().call("server_connect");
        EXPECT_FALSE(answer.resolved) << c.label;
        // A value that is not a string becomes empty text and fails the prefix check below,
        // instead of throwing out of `get`.
        const std::string text = answer.value.is_string() ? answer.value.get<std::string>() : "";
        EXPECT_EQ(text.rfind("Challenge request failed: ", 0), 0u) << c.label << ": " << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << c.label << ": " << text;
        // Nothing reached the service.
        EXPECT_TRUE(server_.journal().empty()) << c.label;
    }
}

TEST_F(TlsSessionTest, AWebSocketToTheWrongHostNameIsRefused) {
    testing::LogCapture logs({log::server()});
    testing::SessionUser user(server_, {.nickname = "ann", .adjust_client = [](auto& options) {
                                            options.ca_file = testing::test_ca_file();
                                            // Only the WebSocket address is renamed. The REST
                                            // calls still verify, so the login resolves and the
                                            // refusal falls on the socket alone.
                                            options.websocket_url = by_name(options.websocket_url);
                                        }});
    ASSERT_TRUE(user.app().call("server_connect").resolved);
    // The pending wait marks the end of the failed attempt; before it, the empty lists below would
    // prove nothing.
    ASSERT_TRUE(user.app().sleeper->wait_for_pending(1));
    // Exactly one wait has been asked for, the 15 seconds before the next attempt.
    EXPECT_EQ(user.app().sleeper->requested(),
              (std::vector<Sleeper::Duration>{std::chrono::seconds(15)}));
    EXPECT_TRUE(server_.connections().empty());
    EXPECT_FALSE(user.client()->ws_connected());
    EXPECT_TRUE(user.events().empty());
    const auto messages = logs.messages(log::server()->name());
    ASSERT_FALSE(messages.empty());
    // Only the start is compared, as the rest of the message is the transport's own text.
    EXPECT_EQ(messages.back().rfind("Server WS connect failed: ", 0), 0u) << messages.back();
}

}  // namespace
}  // namespace lumora
