#pragma once

namespace lumora {

class CommandHandlers;
class FrameHandlers;

// Adds the commands that talk to the service: the session, contact requests,
// e-mail sign-in, the second factor, account sessions and profile, the user
// directory, chat extras, typing and nudges, call signalling.
void register_server_commands(CommandHandlers& handlers);

// Adds the frames the session itself handles or passes on: keep-alives, typing
// and call signalling.
void register_server_frames(FrameHandlers& frames);

}  // namespace lumora
