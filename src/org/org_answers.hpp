#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace lumora {

class App;
class ServerClient;

// The missing-client text of the organisation commands.
inline constexpr std::string_view org_not_connected = "Not connected";

// The client of the server-client slot, or lumora::Error "Not connected".
std::shared_ptr<ServerClient> require_org_client(App& app);

// The record a change answered: the reply's `data` member, which must be an
// object (a new or changed item); anything else fails "Пустой ответ сервера".
nlohmann::json answered_record(const nlohmann::json& reply);

}  // namespace lumora
