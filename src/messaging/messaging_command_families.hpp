#pragma once

namespace lumora {

class CommandHandlers;

// One function per family of messaging commands; register_messaging_commands
// calls them all.
void add_contact_commands(CommandHandlers& handlers);
void add_chat_commands(CommandHandlers& handlers);
void add_draft_commands(CommandHandlers& handlers);
void add_message_commands(CommandHandlers& handlers);
void add_reaction_commands(CommandHandlers& handlers);
void add_settings_commands(CommandHandlers& handlers);
void add_send_commands(CommandHandlers& handlers);
void add_outbox_commands(CommandHandlers& handlers);
void add_group_commands(CommandHandlers& handlers);

}  // namespace lumora
