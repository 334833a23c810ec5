#pragma once

namespace lumora {

class CommandHandlers;

// The account's second sign-in factor at the service: a new secret, switching it
// on and off with a code, and whether it is on. No TOTP state is kept here.
void register_two_factor_commands(CommandHandlers& handlers);

}  // namespace lumora
