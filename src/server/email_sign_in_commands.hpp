#pragma once

namespace lumora {

class CommandHandlers;

// Sign-in with an e-mail address or user name and a password, registration of an
// account for a key, and the second-factor step of a held-back sign-in. They work
// before any identity or server client exists.
void register_email_sign_in_commands(CommandHandlers& handlers);

}  // namespace lumora
