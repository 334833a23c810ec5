#pragma once

#include <memory>

namespace lumora {

class App;
class CommandHandlers;
struct SubsystemHooks;
class ServerClient;

// `server_connect`, `server_disconnect` and `server_status`.
void register_session_commands(CommandHandlers& handlers);

// The server client, login task and sign-out step that start-up uses.
void install_session_hooks(SubsystemHooks& hooks);

// A new client as start-up makes it, not yet in the server-client slot.
std::shared_ptr<ServerClient> make_server_client(App& app);

// The client in the server-client slot, created there when the slot is empty.
std::shared_ptr<ServerClient> ensure_server_client(App& app);

// Ends the server session of the identity being signed out: its logins store
// nothing, the live chain stops, the client forgets token and identity copy, and
// the setting `server_token` is cleared.
void forget_server_session(App& app);

}  // namespace lumora
