/*
 * Builds the full set of command handlers by passing one collection through each subsystem's
 * register function and returning it by value.
 */
#include "app/command_registration.hpp"

#include "app/identity_commands.hpp"
#include "app/tray.hpp"
#include "app/windows.hpp"
#include "messaging/messaging_commands.hpp"
#include "server/call_signal_commands.hpp"
#include "server/chat_extra_commands.hpp"
#include "server/contact_request_commands.hpp"
#include "server/presence_signal_commands.hpp"
#include "server/session_commands.hpp"
#include "server/user_lookup_commands.hpp"

namespace lumora {

CommandHandlers all_command_handlers() {
    // One collection is shared by these calls, so a name added by two subsystems throws
    // std::logic_error out of this function and the caller gets no handlers.
    CommandHandlers handlers;
    register_identity_commands(handlers);
    register_tray_commands(handlers);
    register_window_commands(handlers);
    register_messaging_commands(handlers);
    register_session_commands(handlers);
    register_contact_request_commands(handlers);
    register_user_lookup_commands(handlers);
    register_chat_extra_commands(handlers);
    register_presence_signal_commands(handlers);
    register_call_signal_commands(handlers);
    return handlers;
}

}  // namespace lumora
