#pragma once

namespace lumora {

class CommandHandlers;

// server_get_org_file_content: the bytes a channel file's `url` serves, for the
// page to save through the shell's downloads.
void register_org_file_content_command(CommandHandlers& handlers);

}  // namespace lumora
