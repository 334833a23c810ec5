#pragma once

#include <functional>
#include <string>
#include <vector>

#include "devserver/http_types.hpp"

namespace lumora::devserver {

// The path values a pattern's "{}" segments matched, in order, percent-decoded.
using PathParams = std::vector<std::string>;
using RouteHandler = std::function<HttpResponse(const HttpRequest&, const PathParams&)>;

// Routes by method and segment pattern ("/api/v1/chats/{}/messages"). A decoded value fills
// exactly one segment, so "%2F" inside a key never reaches another route.
class Router {
  public:
    void add(std::string method, std::string_view pattern, RouteHandler handler);

    // Unknown path: 404; known path, other method: 405. An ApiError from a handler becomes
    // its status; any other exception a 500, so no request can take the service down.
    HttpResponse dispatch(const HttpRequest& request) const;

  private:
    struct Route {
        std::string method;
        std::vector<std::string> pattern;
        RouteHandler handler;
    };
    std::vector<Route> routes_;
};

}  // namespace lumora::devserver
