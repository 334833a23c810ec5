#pragma once

#include "build_endpoints.hpp"
#include "devserver/dev_server.hpp"

namespace lumora::testing {

// The in-process service on the port the program is built to use.
inline devserver::DevServerOptions service_on_build_port() {
    devserver::DevServerOptions options;
    options.port = build::devserver_port;
    return options;
}

}  // namespace lumora::testing
