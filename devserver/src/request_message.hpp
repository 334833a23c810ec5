#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "devserver/http_types.hpp"

namespace lumora::devserver {

// An HTTP request as Beast reads it off a socket.
using RequestMessage = boost::beast::http::request<boost::beast::http::string_body>;

// The request as the service takes it: method, target with its path and query, the
// headers in their order, the body.
HttpRequest to_request(const RequestMessage& message);

}  // namespace lumora::devserver
