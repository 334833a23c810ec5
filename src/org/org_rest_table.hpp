#pragma once

namespace lumora {

class CommandHandlers;

// Every organisation command that is one REST call, as rows of one table
// (server/rest_command.hpp): readings answer the reply's `data` whatever the status;
// changes fail a refusal with the service's `error` text and answer the new or changed
// record, whatever `data` holds, or null.
void register_org_rest_commands(CommandHandlers& handlers);

}  // namespace lumora
