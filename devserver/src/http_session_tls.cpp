// The HTTP and WebSocket code instantiated for TLS connections.
#include "http_session.hpp"

namespace lumora::devserver::network {

awaitable<void> serve_http(Shared& shared, TlsStream stream) {
    return serve_http_on(shared, std::move(stream));
}

}  // namespace lumora::devserver::network
