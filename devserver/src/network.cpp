// Listening, accepting and the TLS handshake; the requests themselves are served by
// http_session.hpp, instantiated once per stream type.
#include "network.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "network_streams.hpp"

namespace lumora::devserver {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using asio::awaitable;
using network::as_result;
using network::ignore_failure;
using network::io_timeout;
using network::PlainStream;
using network::Shared;
using network::TlsStream;

// A null tls selects plain HTTP. The socket is owned by the stream built here and moved on into
// serve_http, so returning early, as after a failed handshake, destroys the stream and closes the
// connection.
awaitable<void> serve_socket(Shared& shared, ssl::context* tls, tcp::socket socket) {
    PlainStream plain(std::move(socket));
    if (!tls) {
        co_await network::serve_http(shared, std::move(plain));
        co_return;
    }
    TlsStream secure(std::move(plain), *tls);
    // The deadline sits on the underlying TCP stream, which is where Beast keeps its timeouts.
    // Without it, a client that connects and never speaks TLS would hold this coroutine and its
    // socket indefinitely.
    beast::get_lowest_layer(secure).expires_after(io_timeout);
    auto [handshake_error] = co_await secure.async_handshake(ssl::stream_base::server, as_result);
    if (handshake_error)
        co_return;
    co_await network::serve_http(shared, std::move(secure));
}

// Runs until the acceptor's operation is aborted; another accept error costs only that attempt.
awaitable<void> accept_loop(Shared& shared, tcp::acceptor& acceptor, ssl::context* tls) {
    for (;;) {
        auto [accept_error, socket] = co_await acceptor.async_accept(as_result);
        if (accept_error == asio::error::operation_aborted)
            co_return;
        if (accept_error)
            continue;
        // Each connection gets its own coroutine on the acceptor's executor, so a slow handshake
        // or a long-lived WebSocket does not delay the next accept.
        asio::co_spawn(acceptor.get_executor(), serve_socket(shared, tls, std::move(socket)),
                       ignore_failure);
    }
}

// Loads both files through the error_code overloads so that the exception can name the file that
// failed. The options rule out everything older than TLS 1.2.
ssl::context make_tls_context(const TlsFiles& files) {
    ssl::context context(ssl::context::tls_server);
    context.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                        ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    beast::error_code error;
    context.use_certificate_chain_file(files.certificate_chain, error);
    if (error) {
        throw std::runtime_error("cannot load the TLS certificate " + files.certificate_chain +
                                 ": " + error.message());
    }
    context.use_private_key_file(files.private_key, ssl::context::pem, error);
    if (error) {
        throw std::runtime_error("cannot load the TLS key " + files.private_key + ": " +
                                 error.message());
    }
    return context;
}

}  // namespace

struct NetworkServer::Impl {
    Impl(Endpoint& endpoint, const NetworkOptions& options)
        : shared{endpoint, options.ping_interval, options.message_size_limit} {}

    // Declared before the io_context so that sockets still held by pending operations are
    // destroyed (with the io_context) while their TLS context exists.
    std::optional<ssl::context> tls;
    // The concurrency hint of 1 matches the single thread that runs this context.
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    Shared shared;
    std::thread thread;
    std::uint16_t port = 0;
};

NetworkServer::NetworkServer(Endpoint& endpoint, const NetworkOptions& options)
    : impl_(std::make_unique<Impl>(endpoint, options)) {
    if (options.tls)
        impl_->tls.emplace(make_tls_context(*options.tls));

    const tcp::endpoint where(asio::ip::make_address_v4("127.0.0.1"), options.port);
    beast::error_code error;
    impl_->acceptor.open(where.protocol(), error);
    // Must come before bind to have an effect. Each step runs only if the previous one succeeded,
    // so error still holds the first failure when it is reported.
    if (!error)
        impl_->acceptor.set_option(asio::socket_base::reuse_address(true), error);
    if (!error)
        impl_->acceptor.bind(where, error);
    if (!error)
        impl_->acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(options.port) +
                                 ": " + error.message());
    }
    // With options.port at 0 the system picks a free port, so the real number is read back from
    // the bound socket.
    impl_->port = impl_->acceptor.local_endpoint().port();

    ssl::context* tls = impl_->tls ? &*impl_->tls : nullptr;
    // Spawned before the thread starts, because run() returns as soon as the context has no work;
    // the pending accept keeps it running.
    asio::co_spawn(impl_->io, accept_loop(impl_->shared, impl_->acceptor, tls), ignore_failure);
    impl_->thread = std::thread([impl = impl_.get()] {
        // A handler that throws must not end the service for every other client.
        for (;;) {
            try {
                // After an exception run() may be entered again without a restart. A normal return
                // means the context was stopped or ran out of work, and ends the thread.
                impl->io.run();
                return;
            } catch (...) {
            }
        }
    });
}

NetworkServer::~NetworkServer() {
    stop();
}

std::uint16_t NetworkServer::port() const {
    return impl_->port;
}

void NetworkServer::run_after(std::chrono::milliseconds delay, std::function<void()> call) {
    // The timer is created on the network thread. Its own handler holds the shared pointer to it,
    // since destroying the timer earlier would cancel the wait.
    asio::post(impl_->io, [impl = impl_.get(), delay, call = std::move(call)]() mutable {
        auto timer = std::make_shared<asio::steady_timer>(impl->io, delay);
        timer->async_wait([timer, call = std::move(call)](const beast::error_code& error) {
            if (!error)
                call();
        });
    });
}

// May be called repeatedly, as the destructor does after an explicit stop, because only a joinable
// thread is joined. It must not be called from the network thread, which cannot join itself.
void NetworkServer::stop() {
    impl_->io.stop();
    if (impl_->thread.joinable())
        impl_->thread.join();
}

}  // namespace lumora::devserver
