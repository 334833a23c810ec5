#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "devserver/dev_server.hpp"
#include "devserver/totp.hpp"
#include "net/http_client.hpp"
#include "support/test_app.hpp"

namespace lumora::testing {

// A command of the lenient form, or of the form that checks the status, and its route.
struct RouteCommand {
    std::string command;
    nlohmann::json args;
    std::string method;
    std::string path;
    bool status_checked = false;
};

// An App with the account and session commands, no identity, and a server client
// (made only when a command asks for one) pointed at an in-process service whose
// clock stands still.
class AccountCommandTest : public ::testing::Test {
  protected:
    AccountCommandTest();
    ~AccountCommandTest() override;

    // The page's view of one invocation.
    nlohmann::json result(const std::string& command,
                          nlohmann::json args = nlohmann::json::object());
    std::string failure(const std::string& command, nlohmann::json args = nlohmann::json::object());

    // A new account at the service, registered through the command; answers the
    // session token of the answer.
    std::string register_account(const std::string& email, const std::string& username,
                                 const std::string& password);
    // Switches the second factor on through the commands; answers the secret.
    std::vector<std::uint8_t> enable_second_factor();
    // The current code of the secret at the service's clock.
    std::string current_code(const std::vector<std::uint8_t>& secret) const;

    std::shared_ptr<ServerClient> held_client();
    std::optional<std::string> stored_token();
    // Waits (bounded) until the service's only socket is one opened with the token.
    bool wait_for_only_socket(const std::string& token) const;

    // The REST requests the service saw (socket handshakes left out), all or from
    // `first` on.
    std::vector<devserver::JournalEntry> rest_requests() const;
    std::vector<devserver::JournalEntry> requests_from(std::size_t first) const;
    // The text a plain HTTP client gets when the service cuts its answer on the route
    // short, which a command must pass on unchanged; the same cut then awaits the
    // command's request.
    std::string cut_answer_text(const std::string& method, const std::string& path);

    // With a session in place, checks what the command makes of each kind of answer
    // on its route: refusals with and without an `error`, bodies that are not JSON,
    // an empty body, a cut answer.
    void expect_answer_handling(const RouteCommand& route);

    // Registers an account and signs its session out again: a client without a token.
    void leave_client_without_token();

    // A fresh base58 public key.
    static std::string new_public_key();

    devserver::DevServer server_;
    // The time-out of the server client the hook makes.
    std::chrono::milliseconds client_timeout_{std::chrono::seconds(10)};
    // The time-out of its sign-in calls.
    std::chrono::milliseconds sign_in_timeout_{std::chrono::seconds(10)};
    TestApp app_;
};

// What the JSON reader says of the text.
std::string json_reader_text(const std::string& text);

}  // namespace lumora::testing
