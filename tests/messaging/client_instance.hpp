#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/server_session.hpp"
#include "devserver/dev_server.hpp"
#include "program/registrations.hpp"
#include "server/server_client.hpp"
#include "server/session_commands.hpp"
#include "server/session_task.hpp"
#include "support/service_login.hpp"
#include "support/test_app.hpp"

namespace lumora::testing {

// One user's instance of the program: its own App, identity, database and
// session with the shared service, wired as start-up wires it, on virtual time.
class ClientInstance {
  public:
    // `adjust_client` changes the client's options before it is built (another
    // route to the service, shorter time-outs).
    ClientInstance(const devserver::DevServer& service, const std::string& nickname,
                   const std::function<void(ServerClientOptions&)>& adjust_client = {})
        : identity_(Identity::generate()), instance_(options(service, adjust_client)) {
        instance_.register_state(identity_, Profile{nickname, key()});
        start_server_session(instance_.app);
    }

    std::string key() const { return identity_.public_key_base58(); }
    App& app() { return *instance_.app; }
    const std::shared_ptr<App>& app_handle() { return instance_.app; }
    VirtualSleeper& clock() { return *instance_.sleeper; }
    Guarded<Storage>::Locked storage() { return instance_.app->app_state().storage.lock(); }

    bool connected() {
        auto client = instance_.app->app_state().server_client.copy();
        return client && client->ws_connected();
    }
    nlohmann::json result(const std::string& command, nlohmann::json args) {
        const Answer answer = instance_.call(command, std::move(args));
        EXPECT_TRUE(answer.resolved) << command << ": " << answer.value;
        return answer.value;
    }
    // The native alerts shown to the user, as "title: text".
    std::vector<std::string> alerts() { return instance_.shell->alerts(); }
    std::vector<nlohmann::json> events(const std::string& name) {
        std::vector<nlohmann::json> found;
        for (const auto& event : instance_.shell->events())
            if (event.name == name)
                found.push_back(event.payload);
        return found;
    }
    // The messages of the direct chat with the peer, oldest first.
    std::vector<StoredMessage> chat_with(const std::string& peer_pk) {
        auto storage = this->storage();
        return storage->list_messages(storage->get_or_create_direct_chat(peer_pk), -1);
    }

  private:
    static TestAppOptions options(const devserver::DevServer& service,
                                  const std::function<void(ServerClientOptions&)>& adjust_client) {
        TestAppOptions options;
        options.commands = all_command_handlers();
        ServerClientOptions client_options = service_client_options(service);
        if (adjust_client)
            adjust_client(client_options);
        options.hooks.create_server_client = [client_options] {
            return std::make_shared<ServerClient>(client_options);
        };
        options.hooks.server_login_task = server_login_task;
        options.hooks.end_server_session = forget_server_session;
        return options;
    }

    Identity identity_;
    TestApp instance_;
};

// Lets the instance's virtual waits (the chain's pause before a new login,
// its back-off) end at once, for as long as it lives.
class TimePassesAtOnce {
  public:
    explicit TimePassesAtOnce(VirtualSleeper& clock)
        : thread_([this, &clock] {
              while (!stop_.load())
                  if (clock.wait_for_pending(1) && !stop_.load())
                      clock.advance_to_next();
          }) {}
    ~TimePassesAtOnce() {
        stop_.store(true);
        thread_.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Waits a longer real time than `eventually`: a reconnection after a dead
// route takes the idle time-out, a login and the service's redelivery.
inline bool within_a_minute(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

inline std::size_t count_from(const std::vector<StoredMessage>& messages,
                              const std::string& sender) {
    return static_cast<std::size_t>(
        std::count_if(messages.begin(), messages.end(),
                      [&](const StoredMessage& message) { return message.sender_key == sender; }));
}

}  // namespace lumora::testing
