#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <string>

#include "app/identity.hpp"

namespace lumora {

class ServerClient;

// A challenge this long or longer is refused: a signature over such bytes could
// pass for the signature of a message envelope, whose ephemeral key, nonce and
// tag alone take 60 bytes.
inline constexpr std::size_t max_challenge_bytes = 59;

// The challenge and response with the service: the identity signs the decoded
// challenge and the service answers a session token. Touches none of the client's
// session state; throws lumora::Error with the failing step's text.
boost::asio::awaitable<std::string> exchange_challenge(ServerClient& client,
                                                       const Identity& identity);

}  // namespace lumora
