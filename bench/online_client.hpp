#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/identity.hpp"
#include "devserver/dev_server.hpp"
#include "storage/records.hpp"
#include "support/test_app.hpp"
#include "support/virtual_sleeper.hpp"

namespace lumora::bench {

// One user's program on its own App, identity and encrypted database, signed in
// to the in-process service with its WebSocket open, as start-up wires it (the
// messaging tests' two-client set-up). Commands are invoked through the
// dispatcher as the page invokes them, on the calling thread, which stands for
// the window's loop.
class OnlineClient {
  public:
    OnlineClient(const devserver::DevServer& service, const std::string& nickname);
    OnlineClient(const OnlineClient&) = delete;
    OnlineClient& operator=(const OnlineClient&) = delete;

    std::string key() const { return identity_.public_key_base58(); }
    const std::shared_ptr<App>& app() const { return app_.app; }
    Guarded<Storage>::Locked storage() { return app_.app->app_state().storage.lock(); }
    // The clock of its waits: the connection's pause before it connects again, the worker's.
    testing::VirtualSleeper& clock() { return *app_.sleeper; }

    // Whether the WebSocket is up.
    bool connected();
    // Waits at most `limit` for the WebSocket to be up.
    bool wait_connected(std::chrono::seconds limit);

    // Invokes a synchronous command and answers its result; a refusal or no
    // answer ends the run, since the numbers would measure an error path.
    nlohmann::ordered_json call(const std::string& command, nlohmann::json args);

    // Stores the peer as an accepted contact, as an accepted request leaves it.
    void add_contact(const std::string& public_key, const std::string& nickname);

  private:
    Identity identity_;
    testing::TestApp app_;
};

// Polls the condition every millisecond until it holds or `limit` passed.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// The in-process service for a measurement: no journal (it would keep every
// body), its keep-alive pings as the real service sends them.
devserver::DevServerOptions measuring_service_options();

}  // namespace lumora::bench
