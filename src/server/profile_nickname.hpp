#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>

namespace lumora {

class App;
class ServerClient;

// The nickname this device last settled with the service (sent and taken, or found
// there when the device first logged in), per account as the setting
// `service_nickname.<account key>`. A local nickname that differs from it was
// changed on this device since.
void remember_service_nickname(App& app, const std::string& account_pk,
                               const std::string& nickname);

// After a login: sends the local nickname to the service's profile only when the
// user changed it on this device since it was last settled, or when the service
// holds none for the account (a new key-only account). A nickname the service
// holds and this device never settled stays (another device may have renamed the
// account): the local one counts as settled from then on. Failures are logged.
boost::asio::awaitable<void> settle_profile_nickname(std::shared_ptr<App> app,
                                                     std::shared_ptr<ServerClient> client,
                                                     std::string account_pk);

}  // namespace lumora
