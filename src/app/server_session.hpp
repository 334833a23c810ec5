#pragma once

#include <memory>

namespace lumora {

class App;

// Starts one more server session for the identity in the identity slot: creates
// the server client when the slot has none and spawns a login task with a copy of
// the identity. Does nothing without an identity, or while the server subsystem
// supplies no client and login task. Called with no AppState mutex held.
void start_server_session(const std::shared_ptr<App>& app);

// Ends the server session of the identity being signed out, through the server
// subsystem's hook; does nothing while there is none.
void end_server_session(App& app);

}  // namespace lumora
