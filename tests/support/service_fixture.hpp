#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "devserver/dev_server.hpp"
#include "server/server_client.hpp"
#include "support/test_account.hpp"
#include "support/test_app.hpp"

namespace lumora::testing {

// The program's commands, as the page invokes them, against an in-process
// devserver on which the user and one peer hold accounts. The server-client slot
// starts empty: a test signs in when it needs a session.
class ServiceCommandTest : public ::testing::Test {
  protected:
    ServiceCommandTest();
    ~ServiceCommandTest() override;

    // A client for the devserver in the slot, with the user's session or none.
    std::shared_ptr<ServerClient> sign_in();
    std::shared_ptr<ServerClient> install_client_without_token();
    // Opens the client's WebSocket and waits until the service has it.
    void connect(const std::shared_ptr<ServerClient>& client);
    // The peer's own socket on the service.
    std::unique_ptr<TestSocket> connect_peer();
    // The direct chat of user and peer at the service, made by the user.
    std::string direct_chat_with_peer();

    // The resolved value, failing the test on a rejection, and the reverse.
    nlohmann::ordered_json result(const std::string& command, const nlohmann::json& args);
    std::string failure(const std::string& command, const nlohmann::json& args);

    // The REST requests the service saw since the last call of this (WebSocket
    // handshakes left out).
    std::vector<devserver::JournalEntry> take_requests();
    // The first event of that name the page received, waiting a few seconds at most.
    std::optional<nlohmann::json> wait_for_event(const std::string& name) const;

    devserver::DevServer server{test_server_options()};
    TestIdentity user;
    TestIdentity peer;
    std::string user_token = log_in(server, user);
    std::string peer_token = log_in(server, peer);
    TestApp app;
};

// The next frame that is not a presence notice: {type, payload}.
std::optional<nlohmann::json> next_signal(TestSocket& socket);

}  // namespace lumora::testing
