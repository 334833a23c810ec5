#pragma once

namespace lumora {

class CommandHandlers;

// get_meeting_notes and save_meeting_notes: the user's private notes of a
// meeting, kept in the encrypted database and never sent anywhere.
void register_meeting_notes_commands(CommandHandlers& handlers);

}  // namespace lumora
