#pragma once

#include <memory>

#include "app/app.hpp"
#include "app/identity.hpp"
#include "devserver/dev_server.hpp"
#include "server/server_client.hpp"

namespace lumora::testing {

// The in-process service, quiet (no keep-alive pings) and with its clock frozen.
devserver::DevServerOptions quiet_service_options();

// Client options aimed at the service, with a short time-out.
ServerClientOptions service_client_options(const devserver::DevServer& service);

// A client of the service holding the session of the identity, logged in by the
// client's own challenge exchange. Its WebSocket is not connected.
std::shared_ptr<ServerClient> logged_in_client(const devserver::DevServer& service,
                                               const Identity& identity);

// Waits (bounded) until no task holds the App's server client any more, so no
// answer of the service arrives once the App's runtime is gone.
bool client_tasks_ended(App& app);

}  // namespace lumora::testing
