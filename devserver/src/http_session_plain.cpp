// The HTTP and WebSocket code instantiated for plain TCP connections.
#include "http_session.hpp"

namespace lumora::devserver::network {

awaitable<void> serve_http(Shared& shared, PlainStream stream) {
    return serve_http_on(shared, std::move(stream));
}

}  // namespace lumora::devserver::network
