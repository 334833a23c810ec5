#pragma once

#include <functional>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/identity.hpp"
#include "devserver/dev_server.hpp"
#include "server/server_client.hpp"
#include "support/test_app.hpp"

namespace lumora::testing {

// Where a login starts: the tests count and refuse requests by it.
inline constexpr const char* challenge_path = "/api/v1/auth/challenge";

// An in-process devserver for the session tests: plain or TLS with the test
// certificates (issued for 127.0.0.1 by the test CA), the clock frozen, no pings.
devserver::DevServerOptions dev_server_options(bool tls = false);
std::string test_ca_file();

// Waits a bounded real time for what other threads (the network, the runtime) do.
bool eventually(const std::function<bool()>& condition);

// Where a session user's client points.
struct ServiceAddress {
    std::string rest_base;
    std::string websocket_url;
};

// One user of the devserver: a TestApp with an identity, its nickname setting,
// the identity, session, e-mail sign-in and contact-request commands, and a server client that
// points at the devserver.
class SessionUser {
  public:
    struct Options {
        std::string nickname = "ann";
        // Changes to the client's options before it is built (TLS, handlers).
        std::function<void(ServerClientOptions&)> adjust_client{};
        FrameHandlers frames = all_frame_handlers();
        // Another device of that identity's account; a new identity when empty.
        std::optional<Identity> identity{};
    };

    SessionUser(devserver::DevServer& server, Options options);
    SessionUser(ServiceAddress service, Options options);

    TestApp& app() { return app_; }
    const Identity& identity() const { return identity_; }
    std::string public_key() const { return identity_.public_key_base58(); }
    // The client in the server-client slot, created there when it is empty.
    std::shared_ptr<ServerClient> client();

    std::vector<RecordingShell::Event> events() const { return app_.shell->events(); }
    std::vector<std::string> event_names() const;
    // Waits until `count` events of that name have been emitted.
    bool wait_for_event(const std::string& name, std::size_t count = 1) const;
    nlohmann::json status();
    std::optional<std::string> setting(const std::string& key);

    // Starts the session task of the identity, as start-up does; ready once it ended.
    std::future<void> start_login_task();
    // Waits until no task holds the client any more: every login, chain and
    // writer of it has ended (a task held in a virtual wait keeps it).
    bool wait_until_client_idle();

  private:
    Identity identity_;
    TestApp app_;
};

// The requests of the journal to one raw path (query included), oldest first.
std::vector<devserver::JournalEntry> requests_to(const devserver::DevServer& server,
                                                 const std::string& target);

}  // namespace lumora::testing
