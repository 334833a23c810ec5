#pragma once

#include <memory>
#include <string>

namespace lumora {

class App;
class ServerClient;

// Starts a new WebSocket connection chain with the session token: connect, read
// until the connection ends, wait, log in again and hand over to a successor. The
// client's live chain, if any, stops at once: its socket closes, it hands no more
// frames on, and it neither logs in again nor touches the connected flag or the
// writer slot afterwards. Nothing starts when `token` is no longer the client's
// session token (a sign-out or a newer login came in between).
void start_connection_chain(const std::shared_ptr<App>& app,
                            const std::shared_ptr<ServerClient>& client, std::string token);

// Stops the live chain and starts none (sign-out).
void stop_connection_chain(App& app, ServerClient& client);

}  // namespace lumora
