#pragma once

#include "server/rest_call.hpp"

namespace lumora {

class CommandHandlers;

// The signed-in account at the service: its sessions (listing and ending them)
// and its public profile.
void register_account_session_commands(CommandHandlers& handlers);

// The texts of a profile update, the page's and the one a login sends.
inline constexpr RestTexts profile_update_texts{.transport = "Update profile failed",
                                                .refusal_form = RefusalForm::status_and_body,
                                                .refusal = "Update profile error"};

}  // namespace lumora
