#pragma once

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>
#include <stop_token>

#include "app/identity.hpp"

namespace lumora {

class App;
class ServerClient;

// What start-up calls into the subsystems that are built apart from it. An empty
// hook means its subsystem is not there yet, and the step that uses it does nothing.
struct SubsystemHooks {
    // Builds the tray menu and icon; throws lumora::Error when that fails.
    std::function<void(const std::shared_ptr<App>& app)> build_tray;
    // The body of the outbox worker thread, run through App::run_in_background:
    // it returns soon once `stop` is requested.
    std::function<void(App& app, std::stop_token stop)> outbox_worker;
    // A new server client with empty session state.
    std::function<std::shared_ptr<ServerClient>()> create_server_client;
    // The login task of one server session.
    std::function<boost::asio::awaitable<void>(std::shared_ptr<App> app, Identity identity,
                                               std::shared_ptr<ServerClient> client)>
        server_login_task;
    // Ends the session of the identity being signed out: its logins store
    // nothing, the live chain stops, token and identity copy are forgotten.
    std::function<void(App& app)> end_server_session;
};

}  // namespace lumora
