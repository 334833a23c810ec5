#pragma once

#include <memory>
#include <string_view>

namespace lumora {

class App;
class ServerClient;

// The missing-client text of the organisation commands.
inline constexpr std::string_view org_not_connected = "Not connected";

// The client of the server-client slot, or lumora::Error "Not connected".
std::shared_ptr<ServerClient> require_org_client(App& app);

}  // namespace lumora
