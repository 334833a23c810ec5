#pragma once

#include <string_view>

#include "connection.hpp"
#include "service_state.hpp"

namespace lumora::devserver {

// A text frame a client sent on its WebSocket: typing reaches the chat's other members,
// call signals the addressed user, the organisation's frames go as org_frames.hpp says.
// Anything else is ignored, as a frame the service does not know.
void handle_client_frame(ServiceState& state, const Connection& from, std::string_view text);

}  // namespace lumora::devserver
