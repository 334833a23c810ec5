#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>

#include "app/identity.hpp"

namespace lumora {

class App;
class ServerClient;

// The session task that start-up spawns once an identity exists: logs in with
// back-off (5 s doubling to 60 s) until it succeeds, then stores the token, tells
// the UI and starts a connection chain. It ends early once a WebSocket of this
// identity's session is connected, and stops when a newer login supersedes it.
boost::asio::awaitable<void> server_login_task(std::shared_ptr<App> app, Identity identity,
                                               std::shared_ptr<ServerClient> client);

// Writes the setting `server_token`; a failing write is only logged.
void store_session_token(App& app, const std::string& token);

}  // namespace lumora
