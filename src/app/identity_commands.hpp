#pragma once

#include <string_view>

#include "app/command_handlers.hpp"

namespace lumora {

// import_keys' refusal of a key whose public key is not `expectedPublicKey`.
inline constexpr std::string_view import_key_mismatch = "Key does not match the expected account";

// get_identity, create_identity, import_keys, export_keys and sign_out.
void register_identity_commands(CommandHandlers& handlers);

}  // namespace lumora
