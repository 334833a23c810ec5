// The tests' only Beast code: WebSocket clients (plain and TLS) and a raw byte exchange.
#include "support/test_socket.hpp"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace lumora::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

constexpr std::chrono::seconds connect_bound{5};

tcp::endpoint loopback(std::uint16_t port) {
    return tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
}

}  // namespace

// The event loop turns only inside run_until(), on the test's own thread, so frames, pings and a
// close are noticed only while the test waits for something. io stands before socket because the
// socket is built on it and must be destroyed first.
struct TestSocket::Impl {
    asio::io_context io;
    websocket::stream<beast::tcp_stream> socket{io};
    beast::flat_buffer buffer;
    std::deque<SocketFrame> frames;
    std::deque<std::string> pings;
    bool open = false;
    unsigned refused_status = 0;

    // Each finished read queues its frame and starts the next, so one read is pending as long as
    // the socket is open. Any error, the server's close included, ends the chain and clears open.
    void read_next() {
        socket.async_read(buffer, [this](beast::error_code error, std::size_t) {
            if (error) {
                open = false;
                return;
            }
            frames.push_back(
                SocketFrame{socket.got_text(), beast::buffers_to_string(buffer.data())});
            // Without this the next frame would be appended to this one: "ab" followed by "cd"
            // would be queued as "abcd".
            buffer.consume(buffer.size());
            read_next();
        });
    }

    // Runs the event loop until the condition holds or the wait is over.
    template <class Condition>
    bool run_until(Condition done, std::chrono::milliseconds wait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            // A loop that ran out of work stays stopped and would return at once without running a
            // handler.
            io.restart();
            // Runs one handler at most, so the condition is tested again after each.
            io.run_one_until(deadline);
        }
        return done();
    }
};

TestSocket::TestSocket(std::uint16_t port, const std::string& target)
    : impl_(std::make_unique<Impl>()) {
    auto& lowest = beast::get_lowest_layer(impl_->socket);
    lowest.expires_after(connect_bound);
    // Throws when nothing listens on the port; only a failed handshake is reported through the
    // object's state.
    lowest.connect(loopback(port));
    websocket::response_type response;
    beast::error_code error;
    impl_->socket.handshake(response, "127.0.0.1", target, error);
    // Lifts the deadline before the first read starts, since a read may rightly wait longer than
    // connect_bound for a frame.
    lowest.expires_never();
    if (error) {
        // An answer of 401 in place of the upgrade gives 401 here. No read is started, and open
        // stays false.
        impl_->refused_status = response.result_int();
        return;
    }
    // Raises Beast's default limit of 16 MiB to 64 MiB; a larger message fails the read and so
    // marks the socket closed.
    impl_->socket.read_message_max(64 * 1024 * 1024);
    // Beast calls this from within a read, so pings are gathered only while the loop runs. It
    // holds the Impl, which lives on the heap as long as the socket does.
    impl_->socket.control_callback(
        [impl = impl_.get()](websocket::frame_type kind, beast::string_view payload) {
            if (kind == websocket::frame_type::ping)
                impl->pings.emplace_back(payload);
        });
    impl_->open = true;
    impl_->read_next();
}

TestSocket::~TestSocket() {
    if (!impl_->open)
        return;
    beast::error_code ignored;
    // Drops the connection without a WebSocket close handshake; the error overload keeps the
    // destructor from throwing.
    beast::get_lowest_layer(impl_->socket).socket().close(ignored);
}

bool TestSocket::open() const {
    return impl_->open;
}
unsigned TestSocket::refused_status() const {
    return impl_->refused_status;
}

std::optional<SocketFrame> TestSocket::next_frame(std::chrono::milliseconds wait) {
    // A close ends the wait too, but frames queued before it are still handed out: nothing is
    // returned only when the queue is empty.
    if (!impl_->run_until([this] { return !impl_->frames.empty() || !impl_->open; }, wait) ||
        impl_->frames.empty()) {
        return std::nullopt;
    }
    SocketFrame frame = std::move(impl_->frames.front());
    impl_->frames.pop_front();
    return frame;
}

std::optional<std::string> TestSocket::next_text(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (true) {
        // Skipped binary frames use up the same wait: with 5 s given and a binary frame after 2 s,
        // 3 s are left for the text.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        auto frame = next_frame(left);
        if (!frame)
            return std::nullopt;
        if (frame->text)
            return std::move(frame->data);
    }
}

std::deque<std::string> TestSocket::pings() const {
    return impl_->pings;
}

bool TestSocket::wait_closed(std::chrono::milliseconds wait) {
    return impl_->run_until([this] { return !impl_->open; }, wait);
}

void TestSocket::send_text(const std::string& text) {
    impl_->socket.text(true);
    impl_->socket.write(asio::buffer(text));
}

struct TlsTestSocket::Impl {
    explicit Impl(const std::string& ca_file) : tls(asio::ssl::context::tls_client) {
        tls.load_verify_file(ca_file);
        // An OpenSSL client context accepts any certificate unless peer verification is switched
        // on.
        tls.set_verify_mode(asio::ssl::verify_peer);
    }

    asio::io_context io;
    asio::ssl::context tls;
    websocket::stream<beast::ssl_stream<beast::tcp_stream>> socket{io, tls};
    bool open = false;
};

TlsTestSocket::TlsTestSocket(std::uint16_t port, const std::string& target,
                             const std::string& ca_file)
    : impl_(std::make_unique<Impl>(ca_file)) {
    auto& lowest = beast::get_lowest_layer(impl_->socket);
    lowest.expires_after(connect_bound);
    lowest.connect(loopback(port));
    auto& secure = impl_->socket.next_layer();
    secure.set_verify_callback(asio::ssl::host_name_verification("127.0.0.1"));
    beast::error_code error;
    secure.handshake(asio::ssl::stream_base::client, error);
    // Runs only over an established TLS layer; a failure of either handshake ends up in error and
    // leaves open false.
    if (!error)
        impl_->socket.handshake("127.0.0.1", target, error);
    lowest.expires_never();
    impl_->open = !error;
}

TlsTestSocket::~TlsTestSocket() {
    beast::error_code ignored;
    beast::get_lowest_layer(impl_->socket).socket().close(ignored);
}

bool TlsTestSocket::open() const {
    return impl_->open;
}

std::optional<std::string> TlsTestSocket::next_text(std::chrono::milliseconds wait) {
    beast::flat_buffer buffer;
    bool done = false;
    beast::error_code result;
    // The handler refers to this call's locals, so the function may not return while the read is
    // pending.
    impl_->socket.async_read(buffer, [&](beast::error_code error, std::size_t) {
        done = true;
        result = error;
    });
    impl_->io.restart();
    impl_->io.run_for(wait);
    if (!done || result) {
        // The read is abandoned with the socket: it cannot be resumed after a time-out.
        impl_->open = false;
        // Closing makes the pending read finish with an error, and the second run of the loop lets
        // its handler complete while buffer, done and result still exist.
        beast::get_lowest_layer(impl_->socket).socket().close(result);
        impl_->io.restart();
        impl_->io.run_for(connect_bound);
        return std::nullopt;
    }
    return beast::buffers_to_string(buffer.data());
}

std::string raw_exchange(std::uint16_t port, const std::string& bytes) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.expires_after(connect_bound);
    stream.connect(loopback(port));
    asio::write(stream.socket(), asio::buffer(bytes));
    std::string answer;
    beast::flat_buffer buffer;
    beast::error_code error;
    // The peer's close arrives as an end-of-stream error, which makes it the normal way out; what
    // was read before it is returned.
    while (!error) {
        stream.expires_after(connect_bound);
        const std::size_t size = stream.read_some(buffer.prepare(4096), error);
        // Keeps just the bytes that came: a read of 100 into the 4096 prepared adds 100.
        buffer.commit(size);
    }
    return beast::buffers_to_string(buffer.data());
}

}  // namespace lumora::testing
