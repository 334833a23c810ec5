#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>

#include "app/identity.hpp"
#include "common/error.hpp"

namespace lumora {

class App;
class ServerClient;

// A newer login stored a session, or the identity was signed out, while this one
// ran: it stored nothing, and its caller stops.
class LoginSuperseded : public Error {
  public:
    LoginSuperseded() : Error("Login superseded") {}
};

// The challenge login of `identity`. The result is stored (token, account key,
// identity copy) only while this is the newest login start and `identity` is still
// the one in the identity slot. LoginSuperseded only once a newer login has stored
// a session (or `identity` left the slot); a failure while a newer login is merely
// under way is a plain failure, so a caller's back-off goes on. Other failures throw
// lumora::Error with the step's text. After a stored login the profile's nickname is
// settled with the service in a task of its own (server/profile_nickname.hpp).
boost::asio::awaitable<std::string> authenticate(std::shared_ptr<App> app,
                                                 std::shared_ptr<ServerClient> client,
                                                 Identity identity);

}  // namespace lumora
