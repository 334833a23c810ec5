#pragma once

namespace lumora {

class CommandHandlers;

// server_upload_org_file: one file to a channel as a multipart form.
void register_org_upload_command(CommandHandlers& handlers);

}  // namespace lumora
