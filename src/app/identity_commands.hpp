#pragma once

#include <string_view>

#include "app/command_handlers.hpp"

namespace lumora {

// import_keys' refusal of a key whose public key is not `expectedPublicKey`.
inline constexpr std::string_view import_key_mismatch = "Key does not match the expected account";

// create_identity's refusal to make a new identity over the one this device keeps
// (in the key ring or key.dat) unless `replaceStored` is true: a new seed would
// overwrite the stored one and every chat sealed for it.
inline constexpr std::string_view stored_identity_kept = "A stored identity would be replaced";

// get_identity, create_identity, import_keys, export_keys and sign_out, and for
// an identity kept on the device while no profile is open (an emptied database,
// a sign-out): get_stored_identity {public_key, "" without one} and
// resume_stored_identity {nickname}, which carries on with it like import_keys.
// Onboarding offers to carry on with the kept identity, and asks before a new
// one replaces it.
void register_identity_commands(CommandHandlers& handlers);

}  // namespace lumora
