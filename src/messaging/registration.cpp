/*
 * Passes one handler table to each messaging family in turn; the families' own functions name
 * their commands, so a new family needs a call here.
 */
#include "messaging/registration.hpp"

#include "messaging/messaging_command_families.hpp"

namespace lumora {

void register_messaging_commands(CommandHandlers& handlers) {
    add_contact_commands(handlers);
    add_chat_commands(handlers);
    add_draft_commands(handlers);
    add_message_commands(handlers);
    add_reaction_commands(handlers);
    add_settings_commands(handlers);
    add_send_commands(handlers);
    add_outbox_commands(handlers);
    add_group_commands(handlers);
}

}  // namespace lumora
