#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "service_state.hpp"

namespace lumora::devserver {

// A frame of the organisation workspace from a client: typing reaches the channel's
// organisation, a meeting signal the addressed participant, each with the sender's
// key added by the service. False for a type that is no such frame.
bool handle_org_frame(ServiceState& state, const std::string& sender_pk, std::string_view type,
                      const nlohmann::json& payload);

}  // namespace lumora::devserver
