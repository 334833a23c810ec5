#pragma once

#include <boost/asio/awaitable.hpp>
#include <string>
#include <vector>

#include "common/error.hpp"

namespace lumora {

class ServerClient;

// A delivery the service did not accept. `retryable` tells a passing failure
// (no answer, time-out, no session, 401, 408, 429, 5xx) from a refusal that
// will not change by trying again (any other 4xx).
class DeliveryError : public Error {
  public:
    DeliveryError(const std::string& text, bool retryable) : Error(text), retryable_(retryable) {}
    bool retryable() const { return retryable_; }

  private:
    bool retryable_;
};

// Whether an answer of this status may succeed when the same request is sent later.
bool is_retryable_status(unsigned status);

// Posts the content into the service's direct chat with the peer, finding (or
// having the service create) that chat first when it is not cached yet. Returns
// once the service accepted the post (2xx); throws DeliveryError otherwise. A
// chat id that is no usable path segment is a refusal and is not cached.
boost::asio::awaitable<void> send_direct_message(ServerClient& client, std::string peer_pk,
                                                 std::string content, std::string content_type);

// Asks the service for a group chat of the members; answers its id. Throws
// lumora::Error with the failing step's text.
boost::asio::awaitable<std::string> create_group_chat(ServerClient& client, std::string name,
                                                      std::vector<std::string> member_keys);

}  // namespace lumora
