#pragma once

#include "devserver/control_types.hpp"
#include "router.hpp"
#include "service_state.hpp"

namespace lumora::devserver {

using StateHandler = HttpResponse (*)(ServiceState&, const HttpRequest&, const PathParams&);

// A route handler that works on the service's state.
inline RouteHandler on_state(ServiceState& state, StateHandler handler) {
    return [&state, handler](const HttpRequest& request, const PathParams& params) {
        return handler(state, request, params);
    };
}

// One function per area of the REST API; each adds its routes to the router.
void add_auth_routes(Router& router, ServiceState& state);
void add_account_routes(Router& router, ServiceState& state);
void add_user_routes(Router& router, ServiceState& state);
void add_contact_routes(Router& router, ServiceState& state);
void add_chat_routes(Router& router, ServiceState& state);
void add_chat_extra_routes(Router& router, ServiceState& state);
void add_channel_routes(Router& router, ServiceState& state);
void add_support_routes(Router& router, ServiceState& state);
void add_store_routes(Router& router, ServiceState& state);

// The support staff answers the user's latest ticket (the control surface's reply).
std::string reply_to_support(ServiceState& state, const SupportReplySpec& reply);
void add_org_routes(Router& router, ServiceState& state);
void add_org_message_routes(Router& router, ServiceState& state);
void add_org_work_routes(Router& router, ServiceState& state);
void add_org_meeting_routes(Router& router, ServiceState& state);

}  // namespace lumora::devserver
