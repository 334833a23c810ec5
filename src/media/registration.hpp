#pragma once

namespace lumora {

class CommandHandlers;

// Adds the native media engine's commands: the page's peer connections, their
// local tracks, descriptions and candidates.
void register_media_commands(CommandHandlers& handlers);

}  // namespace lumora
