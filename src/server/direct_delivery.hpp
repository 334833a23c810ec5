#pragma once

#include <boost/asio/awaitable.hpp>
#include <optional>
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

// Where an accepted post went: the service's chat, and the message's id when
// the answer names one.
struct DirectPost {
    std::string chat_id;
    std::optional<std::string> message_id;
};

// The service's direct chat with the peer, from the cache or else found (or
// created) by the service and cached. Throws DeliveryError; a chat id that is no
// usable path segment is a refusal and is not cached.
boost::asio::awaitable<std::string> open_direct_chat(ServerClient& client, std::string peer_pk);

// Posts the content into the service's direct chat with the peer (opened as by
// open_direct_chat). A `client_id`, when given, names the post the same way on
// every retry (the body's `client_id`), so that the service can tell a retry of
// a post whose answer was lost from a new message. Returns once the service accepted the post
// (2xx); throws DeliveryError otherwise. The answer's `id` is read leniently: a text or a whole
// number names the message, anything else (or no JSON at all) names none.
boost::asio::awaitable<DirectPost> send_direct_message(ServerClient& client, std::string peer_pk,
                                                       std::string content,
                                                       std::string content_type,
                                                       std::string client_id = {});

// Asks the service for a group chat of the members; answers its id. Throws
// lumora::Error with the failing step's text.
boost::asio::awaitable<std::string> create_group_chat(ServerClient& client, std::string name,
                                                      std::vector<std::string> member_keys);

}  // namespace lumora
