#pragma once

#include <memory>
#include <string>

#include "app/invocation.hpp"

namespace lumora {

class App;

// The rejection text for a name outside the command table.
std::string command_not_found_text(const std::string& name);

// Routes one invocation from the page. Returns false, leaving the invocation
// untouched, when the name is not one of the commands; otherwise the invocation
// is answered exactly once: at once for a synchronous command, from its task for
// an asynchronous one. Called on the main thread.
bool dispatch_command(const std::shared_ptr<App>& app, Invocation& invocation);

}  // namespace lumora
