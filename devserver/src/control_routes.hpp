#pragma once

#include "devserver/dev_server.hpp"
#include "router.hpp"

namespace lumora::devserver {

// The control surface over HTTP, under /_control/, for tests that run the program.
void add_control_routes(Router& router, DevServer& server);

}  // namespace lumora::devserver
