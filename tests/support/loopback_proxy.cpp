/*
 * Relays TCP between clients on a free loopback port and a target port, and can swallow the
 * traffic or reset the connections on demand. One thread runs the context and does all the
 * relaying, so the links need no lock; other threads reach it through atomics or posted work. A
 * link is kept alive by its own pending handlers, while links_ holds only weak pointers to it.
 */
#include "support/loopback_proxy.hpp"

#include <array>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <future>

namespace lumora::testing {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// One client connection and its connection to the target. Each direction's
// pump holds the link, so it lives until both have stopped.
struct LoopbackProxy::Link : std::enable_shared_from_this<Link> {
    // The target socket takes its executor from the client socket, so client must be declared
    // first. The flag is the proxy's own, held by reference: switching it changes links that are
    // already open.
    Link(tcp::socket accepted, const std::atomic<bool>& black_hole)
        : client(std::move(accepted)), target(client.get_executor()), black_hole(black_hole) {}

    // Reads once, writes that piece in full, then reads again, so the buffer is not reused while a
    // write still needs it. Each direction has its own buffer for the same reason.
    void pump(tcp::socket& from, tcp::socket& to, std::array<char, 16384>& buffer) {
        from.async_read_some(
            asio::buffer(buffer), [self = shared_from_this(), &from, &to, &buffer](
                                      boost::system::error_code error, std::size_t read) {
                // A black hole passes no end either: the other side hears nothing.
                if (error && self->black_hole.load())
                    return;
                // Closing both sockets also makes the other direction's pending operation fail, so
                // both pumps end and the link is freed.
                if (error)
                    return self->close();
                // Reading goes on but the bytes are dropped, so the sender is not held up by a
                // full buffer. They are not sent later when the black hole is switched off.
                if (self->black_hole.load())
                    return self->pump(from, to, buffer);
                asio::async_write(
                    to, asio::buffer(buffer.data(), read),
                    [self, &from, &to, &buffer](boost::system::error_code error, std::size_t) {
                        if (error)
                            return self->close();
                        self->pump(from, to, buffer);
                    });
            });
    }

    // A reset rather than an orderly close: no FIN, the peer's next read fails.
    void reset() {
        boost::system::error_code ignored;
        for (tcp::socket* socket : {&client, &target}) {
            // Lingering for zero seconds makes close() drop unsent data and send a reset. Errors
            // are ignored because the target may not be connected yet.
            socket->set_option(asio::socket_base::linger(true, 0), ignored);
            socket->close(ignored);
        }
    }

    void close() {
        boost::system::error_code ignored;
        client.close(ignored);
        target.close(ignored);
    }

    tcp::socket client;
    tcp::socket target;
    const std::atomic<bool>& black_hole;
    std::array<char, 16384> upstream{};
    std::array<char, 16384> downstream{};
};

LoopbackProxy::LoopbackProxy(std::uint16_t target_port)
    : acceptor_(context_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)),
      target_port_(target_port) {
    // An accept has to be pending before the thread starts, as run() returns at once when the
    // context has no work.
    accept_next();
    thread_ = std::thread([this] { context_.run(); });
}

LoopbackProxy::~LoopbackProxy() {
    // The closing runs on the context's thread, where the sockets are used. The pending operations
    // then finish with errors, run() is out of work and returns, and the join below can end.
    asio::post(context_, [this] {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        for (const auto& weak : links_)
            if (const auto link = weak.lock())
                link->close();
    });
    thread_.join();
}

std::uint16_t LoopbackProxy::port() const {
    return acceptor_.local_endpoint().port();
}

void LoopbackProxy::set_black_hole(bool on) {
    black_hole_.store(on);
}

std::size_t LoopbackProxy::connections_accepted() const {
    return accepted_.load();
}

void LoopbackProxy::reset_connections() {
    std::promise<void> done;
    // Capturing the local promise by reference is sound only because the caller waits below until
    // it is set. Called on the context's own thread, this would wait forever.
    asio::post(context_, [this, &done] {
        for (const auto& weak : links_)
            if (const auto link = weak.lock())
                link->reset();
        links_.clear();
        done.set_value();
    });
    done.get_future().wait();
}

void LoopbackProxy::accept_next() {
    acceptor_.async_accept([this](boost::system::error_code error, tcp::socket accepted) {
        if (error)
            return;
        // Counted before the target is reached, so a client whose onward connection fails counts
        // too.
        ++accepted_;
        auto link = std::make_shared<Link>(std::move(accepted), black_hole_);
        // Ended links are swept out at each new connection, which keeps the list from growing with
        // them.
        std::erase_if(links_, [](const std::weak_ptr<Link>& weak) { return weak.expired(); });
        links_.push_back(link);
        // The handler's copy of the link keeps it alive until the connection is made. If that
        // fails, the client is closed; otherwise both directions start.
        link->target.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), target_port_),
                                   [link](boost::system::error_code error) {
                                       if (error)
                                           return link->close();
                                       link->pump(link->client, link->target, link->upstream);
                                       link->pump(link->target, link->client, link->downstream);
                                   });
        // Each accept takes one client, so it has to be asked for again. An error, such as the
        // closed acceptor at the end, breaks the chain.
        accept_next();
    });
}

}  // namespace lumora::testing
