// The one translation unit with Boost.Beast's WebSocket client: it is costly to
// compile, so everything else sees only the plain interface of the header.
#include "net/websocket_connection.hpp"

#include <openssl/ssl.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "common/error.hpp"
#include "net/endpoint_policy.hpp"

namespace lumora {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Strand = asio::strand<asio::any_io_executor>;

// Keeps only the message of the error code, so callers of this interface handle one exception type
// and no Boost types.
Error failure(const boost::system::system_error& error) {
    return Error(error.code().message());
}

// One implementation for both transports: Stream is the layer directly under the WebSocket, a TCP
// socket or a TLS stream over one. It must be owned by a shared_ptr and pass through adopt before
// close is used.
template <class Stream>
class BeastConnection final : public WebSocketConnection {
  public:
    // `keep_alive` holds what the stream refers to (the TLS context) for its life.
    template <class... Args>
    BeastConnection(Strand strand, std::shared_ptr<void> keep_alive, Args&&... args)
        : strand_(std::move(strand)),
          keep_alive_(std::move(keep_alive)),
          socket_(std::forward<Args>(args)...) {}

    // Lets connect reach the layers beneath while it opens them; the base interface does not offer
    // it.
    websocket::stream<Stream>& socket() { return socket_; }

    asio::any_io_executor executor() override { return strand_; }

    // Each call collects one whole message in a fresh buffer. Any stream error, a close frame
    // included, becomes a default message, whose kind is `ended`, so a read loop stops on a value
    // and needs no catch.
    asio::awaitable<WebSocketMessage> read() override {
        beast::flat_buffer buffer;
        try {
            co_await socket_.async_read(buffer, asio::use_awaitable);
        } catch (const boost::system::system_error&) {
            co_return WebSocketMessage{};
        }
        // got_text describes the message just received, so it is asked after the read has
        // finished.
        const auto kind =
            socket_.got_text() ? WebSocketMessage::Kind::text : WebSocketMessage::Kind::binary;
        co_return WebSocketMessage{kind, beast::buffers_to_string(buffer.data())};
    }

    // The text is taken by value so that it lives in the coroutine's frame: the buffer below only
    // points at it until the write completes.
    asio::awaitable<void> write_text(std::string text) override {
        try {
            socket_.text(true);
            co_await socket_.async_write(asio::buffer(text), asio::use_awaitable);
        } catch (const boost::system::system_error& error) {
            throw failure(error);
        }
    }

    // Posting keeps the socket on its strand whichever thread calls. The captured shared_ptr holds
    // the connection until the work has run. The TCP socket is shut directly, without a WebSocket
    // close frame, so a silent peer cannot delay it. Errors are dropped because the socket may
    // already be closed.
    void close() override {
        asio::post(strand_, [self = shared_from_this_connection()] {
            boost::system::error_code ignored;
            beast::get_lowest_layer(self->socket_).shutdown(tcp::socket::shutdown_both, ignored);
            beast::get_lowest_layer(self->socket_).close(ignored);
        });
    }

    // The pointer to itself is weak: a shared one would form a cycle and the connection would
    // never be freed.
    void set_self(std::weak_ptr<BeastConnection> self) { self_ = std::move(self); }

  private:
    std::shared_ptr<BeastConnection> shared_from_this_connection() { return self_.lock(); }

    Strand strand_;
    // Declared before socket_ on purpose: members are destroyed in reverse order, so the stream
    // goes before the context it was built from.
    std::shared_ptr<void> keep_alive_;
    websocket::stream<Stream> socket_;
    std::weak_ptr<BeastConnection> self_;
};

using PlainConnection = BeastConnection<tcp::socket>;
using TlsConnection = BeastConnection<beast::ssl_stream<tcp::socket>>;

// Gives a new connection its weak pointer to itself, which needs the owning shared_ptr to exist
// and so cannot happen in the constructor.
template <class Connection>
std::shared_ptr<Connection> adopt(std::shared_ptr<Connection> connection) {
    connection->set_self(connection);
    return connection;
}

// Tries the resolved addresses in turn until one accepts; throws when the name does not resolve or
// none accepts.
asio::awaitable<void> open_tcp(tcp::socket& socket, const ServiceUrl& url) {
    tcp::resolver resolver(socket.get_executor());
    const auto endpoints = co_await resolver.async_resolve(url.host, url.port, asio::use_awaitable);
    co_await asio::async_connect(socket, endpoints, asio::use_awaitable);
}

// The limits are set before the upgrade request so that they hold from the first message. With the
// default idle timeout of 40 seconds, a silent peer is pinged after 20 and dropped at 40.
template <class Stream>
asio::awaitable<void> handshake(websocket::stream<Stream>& socket, const ServiceUrl& url,
                                const WebSocketOptions& options) {
    socket.read_message_max(options.read_limit);
    // Beast's own idle timer: a peer gone silent is noticed without a timer of ours.
    auto limits = websocket::stream_base::timeout::suggested(beast::role_type::client);
    limits.idle_timeout = options.idle_timeout;
    limits.keep_alive_pings = true;
    socket.set_option(limits);
    co_await socket.async_handshake(url.host + ":" + url.port, url.target, asio::use_awaitable);
}

// A given ca_file takes the place of the system's certificates and is not added to them. The chain
// check alone would accept a valid certificate for another host, so the callback also compares the
// name.
asio::ssl::context tls_context(const WebSocketOptions& options, const std::string& host) {
    asio::ssl::context context(asio::ssl::context::tls_client);
    context.set_verify_mode(asio::ssl::verify_peer);
    if (options.ca_file) {
        context.load_verify_file(*options.ca_file);
    } else {
        context.set_default_verify_paths();
    }
    context.set_verify_callback(asio::ssl::host_name_verification(host));
    return context;
}

}  // namespace

// Opens the layers from the bottom up, each running over the one before: TCP, then TLS for a
// secure address, then the WebSocket upgrade. If a step throws, the half-open connection is
// released with its last shared_ptr.
asio::awaitable<std::shared_ptr<WebSocketConnection>> WebSocketConnection::connect(
    std::string url_text, WebSocketOptions options) {
    const ServiceUrl url = parse_service_url(url_text);
    Strand strand = asio::make_strand(co_await asio::this_coro::executor);
    try {
        if (!url.secure) {
            // The strand is passed twice: first for executor(), then as the executor of the socket
            // itself, so both are the same.
            auto connection = adopt(std::make_shared<PlainConnection>(strand, nullptr, strand));
            co_await open_tcp(connection->socket().next_layer(), url);
            co_await handshake(connection->socket(), url, options);
            co_return connection;
        }
        auto context = std::make_shared<asio::ssl::context>(tls_context(options, url.host));
        auto connection = adopt(std::make_shared<TlsConnection>(strand, context, strand, *context));
        auto& tls = connection->socket().next_layer();
        // The server name travels in the first TLS message, so it has to be set before the TLS
        // handshake.
        if (!SSL_set_tlsext_host_name(tls.native_handle(), url.host.c_str())) {
            throw Error("Cannot set the TLS server name");
        }
        co_await open_tcp(beast::get_lowest_layer(connection->socket()), url);
        co_await tls.async_handshake(asio::ssl::stream_base::client, asio::use_awaitable);
        co_await handshake(connection->socket(), url, options);
        co_return connection;
    } catch (const boost::system::system_error& error) {
        throw failure(error);
    }
}

}  // namespace lumora
