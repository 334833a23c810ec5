/*
 * Gathers the registrations of the server features behind two entry points, one for commands and
 * one for incoming frames. Each passes the handlers it was given on to the features' own register
 * functions, and only the ping frame is handled here.
 */
#include "server/registration.hpp"

#include "app/frame_handlers.hpp"
#include "server/account_session_commands.hpp"
#include "server/call_signal_commands.hpp"
#include "server/call_signal_frames.hpp"
#include "server/chat_extra_commands.hpp"
#include "server/chat_extra_frames.hpp"
#include "server/contact_request_commands.hpp"
#include "server/email_sign_in_commands.hpp"
#include "server/presence_signal_commands.hpp"
#include "server/session_commands.hpp"
#include "server/two_factor_commands.hpp"
#include "server/user_lookup_commands.hpp"

namespace lumora {

// A further group of commands joins by including its header and calling its register function
// here.
void register_server_commands(CommandHandlers& handlers) {
    register_session_commands(handlers);
    register_contact_request_commands(handlers);
    register_email_sign_in_commands(handlers);
    register_two_factor_commands(handlers);
    register_account_session_commands(handlers);
    register_user_lookup_commands(handlers);
    register_chat_extra_commands(handlers);
    register_presence_signal_commands(handlers);
    register_call_signal_commands(handlers);
}

// Chat extras and call signalling appear in both functions, because each has commands to send and
// frames to receive.
void register_server_frames(FrameHandlers& frames) {
    // WebSocket pings are answered by the connection itself; the service's
    // application-level ping needs nothing.
    frames.add("ping", [](const auto&, std::string_view, const nlohmann::json&) {});
    register_chat_extra_frames(frames);
    register_call_signal_frames(frames);
}

}  // namespace lumora
