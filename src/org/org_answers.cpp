/*
 * Looks up the server client with the organisation commands' own error text.
 */
#include "org/org_answers.hpp"

#include "server/rest_call.hpp"

namespace lumora {

std::shared_ptr<ServerClient> require_org_client(App& app) {
    return require_server_client(app, org_not_connected);
}

}  // namespace lumora
