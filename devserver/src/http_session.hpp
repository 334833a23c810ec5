#pragma once

// One connection's HTTP requests and its WebSocket, for either stream type;
// included only by the file that instantiates it for its type.

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "connection.hpp"
#include "network_streams.hpp"
#include "request_message.hpp"

namespace lumora::devserver::network {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using asio::awaitable;
using ResponseMessage = http::response<http::string_body>;

// Request line and headers together; a longer head is answered 431.
inline constexpr std::uint32_t request_head_limit = 16 * 1024;
inline constexpr std::chrono::seconds shutdown_timeout{5};
// A stalled answer waits until the server stops; this is only the timer's bound.
inline constexpr std::chrono::hours stall_duration{24};
// Frames waiting behind the one being written, beside the message size limit in bytes: a
// client that lets more pile up is not reading and is dropped (one frame of the largest size
// still fits).
inline constexpr std::size_t max_queued_frames = 16384;
// One frame, however large, is written to a reading client well within this.
inline constexpr std::chrono::seconds write_timeout{60};
inline constexpr const char* ping_frame = R"({"payload":{},"type":"ping"})";
inline constexpr const char* server_name = "lumora-devserver";

// The answer to a request that cannot be read; none when the peer went away or stalled.
inline std::optional<HttpResponse> refusal_of(const beast::error_code& error) {
    const auto refusal = [](unsigned status, const char* text) {
        return HttpResponse{status, std::string(R"({"error":")") + text + R"("})",
                            "application/json"};
    };
    if (error == http::error::body_limit)
        return refusal(413, "request body too large");
    if (error == http::error::header_limit)
        return refusal(431, "request header too large");
    const bool parse_failure =
        error.category() == http::make_error_code(http::error::bad_method).category();
    if (parse_failure && error != http::error::end_of_stream &&
        error != http::error::partial_message) {
        return refusal(400, "malformed request");
    }
    return std::nullopt;
}

inline ResponseMessage to_message(const HttpResponse& response, unsigned version, bool keep_alive) {
    ResponseMessage message{static_cast<http::status>(response.status), version};
    message.set(http::field::server, server_name);
    message.set(http::field::content_type, response.content_type);
    message.keep_alive(keep_alive);
    message.body() = response.body;
    message.prepare_payload();
    return message;
}

inline awaitable<void> finish(PlainStream& stream) {
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    co_return;
}

inline awaitable<void> finish(TlsStream& stream) {
    beast::get_lowest_layer(stream).expires_after(shutdown_timeout);
    co_await stream.async_shutdown(as_result);
}

template <class Stream>
awaitable<void> pause(Stream& stream, std::chrono::steady_clock::duration duration) {
    asio::steady_timer timer(stream.get_executor(), duration);
    co_await timer.async_wait(as_result);
}

// Announces the whole body, sends half of it and drops the connection.
template <class Stream>
awaitable<void> write_truncated(Stream& stream, const HttpResponse& response, unsigned version) {
    ResponseMessage message = to_message(response, version, false);
    message.content_length(std::max<std::size_t>(response.body.size(), 1));
    http::response_serializer<http::string_body> serializer{message};
    auto [header_error, header_size] =
        co_await http::async_write_header(stream, serializer, as_result);
    if (!header_error) {
        co_await asio::async_write(
            stream, asio::buffer(response.body.data(), response.body.size() / 2), as_result);
    }
    beast::get_lowest_layer(stream).close();
}

template <class Stream>
class WebSocketConnection final : public Connection,
                                  public std::enable_shared_from_this<WebSocketConnection<Stream>> {
  public:
    WebSocketConnection(Stream&& stream, std::uint64_t id, std::string user_pk, std::string token,
                        const Shared& shared)
        : Connection(id, std::move(user_pk), std::move(token)),
          socket_(std::move(stream)),
          ping_timer_(socket_.get_executor()),
          write_timer_(socket_.get_executor()),
          ping_interval_(shared.ping_interval),
          message_size_limit_(shared.message_size_limit) {}

    static awaitable<void> run(std::shared_ptr<WebSocketConnection> self, Endpoint& endpoint,
                               RequestMessage upgrade) {
        auto& socket = self->socket_;
        socket.set_option(websocket::stream_base::timeout{std::chrono::seconds(30),
                                                          websocket::stream_base::none(), false});
        socket.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
            response.set(http::field::server, server_name);
        }));
        socket.read_message_max(self->message_size_limit_);
        auto [accept_error] = co_await socket.async_accept(upgrade, as_result);
        if (accept_error)
            co_return;

        socket.control_callback(
            [self = self.get(), &endpoint](websocket::frame_type kind, beast::string_view payload) {
                if (kind != websocket::frame_type::pong)
                    return;
                self->awaiting_pong_ = false;
                endpoint.pong_received(*self, std::string_view(payload.data(), payload.size()));
            });
        self->open_ = true;
        endpoint.opened(self);
        if (self->ping_interval_.count() > 0) {
            asio::co_spawn(socket.get_executor(), ping_loop(self, endpoint), ignore_failure);
        }
        beast::flat_buffer buffer;
        for (;;) {
            auto [read_error, size] = co_await socket.async_read(buffer, as_result);
            if (read_error)
                break;
            if (socket.got_text())
                endpoint.received(*self, beast::buffers_to_string(buffer.data()));
            buffer.consume(buffer.size());
        }
        self->open_ = false;
        self->ping_timer_.cancel();
        socket.control_callback();
        endpoint.closed(*self);
    }

    void send_text(std::string text) override { enqueue(Outgoing{Kind::text, std::move(text)}); }
    void send_backlog(std::string text) override {
        enqueue(Outgoing{Kind::text, std::move(text), false});
    }
    void send_binary(std::string bytes) override {
        enqueue(Outgoing{Kind::binary, std::move(bytes)});
    }
    void send_ping(std::string data) override { enqueue(Outgoing{Kind::ping, std::move(data)}); }
    void close() override { enqueue(Outgoing{Kind::close, {}}); }

  private:
    enum class Kind { text, binary, ping, close };
    struct Outgoing {
        Kind kind;
        std::string data;
        bool counted = true;  // towards the slow-consumer bound
    };

    // Callers may be on any thread; one writer on the network thread drains the queue, as
    // Beast allows a single write at a time. The queue keeps the callers' order: the service
    // relies on it to know which frames a ping follows.
    void enqueue(Outgoing item) {
        bool start_writer = false;
        bool overflow = false;
        {
            std::lock_guard lock(queue_mutex_);
            if (abandoned_)
                return;
            if (item.counted) {
                queued_bytes_ += item.data.size();
                ++queued_frames_;
            }
            queue_.push_back(std::move(item));
            // A client that does not read would otherwise make the queue grow without end.
            overflow = queued_bytes_ > message_size_limit_ || queued_frames_ > max_queued_frames;
            if (overflow) {
                abandoned_ = true;
                queue_.clear();
                queued_bytes_ = 0;
                queued_frames_ = 0;
            } else if (!writing_) {
                writing_ = true;
                start_writer = true;
            }
        }
        if (overflow) {
            asio::post(socket_.get_executor(),
                       [self = this->shared_from_this()] { self->drop_connection(); });
        } else if (start_writer) {
            asio::co_spawn(socket_.get_executor(), write_loop(this->shared_from_this()),
                           ignore_failure);
        }
    }

    std::optional<Outgoing> next_outgoing() {
        std::lock_guard lock(queue_mutex_);
        if (queue_.empty()) {
            writing_ = false;
            return std::nullopt;
        }
        Outgoing item = std::move(queue_.front());
        queue_.pop_front();
        if (item.counted) {
            queued_bytes_ -= item.data.size();
            --queued_frames_;
        }
        return item;
    }

    // Ends the connection without a closing handshake (the peer is not reading); the read
    // loop then sees the socket fail. On the network thread.
    void drop_connection() {
        beast::error_code ignored;
        beast::get_lowest_layer(socket_).socket().close(ignored);
    }

    static awaitable<void> write_loop(std::shared_ptr<WebSocketConnection> self) {
        auto& socket = self->socket_;
        while (auto item = self->next_outgoing()) {
            if (!self->open_)
                continue;
            // A write that a stalled reader holds up ends the connection.
            self->write_timer_.expires_after(write_timeout);
            self->write_timer_.async_wait([weak = std::weak_ptr(self)](beast::error_code error) {
                if (const auto connection = weak.lock(); connection && !error)
                    connection->drop_connection();
            });
            beast::error_code error;
            switch (item->kind) {
                case Kind::text:
                case Kind::binary: {
                    socket.text(item->kind == Kind::text);
                    auto [write_error, size] =
                        co_await socket.async_write(asio::buffer(item->data), as_result);
                    error = write_error;
                    break;
                }
                case Kind::ping: {
                    websocket::ping_data data;
                    data.assign(item->data.data(), std::min(item->data.size(), data.max_size()));
                    auto [ping_error] = co_await socket.async_ping(data, as_result);
                    error = ping_error;
                    break;
                }
                case Kind::close: {
                    auto [close_error] =
                        co_await socket.async_close(websocket::close_code::normal, as_result);
                    error = close_error;
                    break;
                }
            }
            self->write_timer_.cancel();
            if (error)
                self->open_ = false;
        }
    }

    // Pings on the interval; a socket that has not answered the previous ping by the time
    // the next is due is dropped.
    static awaitable<void> ping_loop(std::shared_ptr<WebSocketConnection> self,
                                     Endpoint& endpoint) {
        while (self->open_) {
            self->ping_timer_.expires_after(self->ping_interval_);
            auto [wait_error] = co_await self->ping_timer_.async_wait(as_result);
            if (wait_error || !self->open_)
                break;
            if (self->awaiting_pong_) {
                self->drop_connection();
                break;
            }
            self->awaiting_pong_ = true;
            self->send_text(ping_frame);
            endpoint.ping_due(*self);
        }
    }

    websocket::stream<Stream> socket_;
    asio::steady_timer ping_timer_;
    asio::steady_timer write_timer_;
    std::chrono::milliseconds ping_interval_;
    std::size_t message_size_limit_;  // also the bound on unsent bytes
    // Network thread only.
    bool open_ = false;
    bool awaiting_pong_ = false;

    std::mutex queue_mutex_;  // guards the members below, held only to touch them
    std::deque<Outgoing> queue_;
    std::size_t queued_bytes_ = 0;  // of the counted frames
    std::size_t queued_frames_ = 0;
    bool writing_ = false;
    bool abandoned_ = false;  // dropped as a slow consumer: nothing more is queued
};

template <class Stream>
awaitable<void> serve_websocket(Shared& shared, Stream stream, RequestMessage message,
                                HttpRequest request) {
    Admission admission = shared.endpoint.admit(request);
    if (admission.refusal) {
        ResponseMessage refusal = to_message(*admission.refusal, message.version(), false);
        co_await http::async_write(stream, refusal, as_result);
        co_await finish(stream);
        co_return;
    }
    beast::get_lowest_layer(stream).expires_never();
    auto connection = std::make_shared<WebSocketConnection<Stream>>(
        std::move(stream), ++shared.next_connection_id, std::move(admission.user_pk),
        std::move(admission.token), shared);
    co_await WebSocketConnection<Stream>::run(connection, shared.endpoint, std::move(message));
}

// Serves the requests of one connection, and the WebSocket it may turn into.
template <class Stream>
awaitable<void> serve_http_on(Shared& shared, Stream stream) {
    beast::flat_buffer buffer;
    for (;;) {
        http::request_parser<http::string_body> parser;
        parser.header_limit(request_head_limit);
        parser.body_limit(shared.message_size_limit);
        beast::get_lowest_layer(stream).expires_after(io_timeout);
        auto [header_error, header_size] =
            co_await http::async_read_header(stream, buffer, parser, as_result);
        beast::error_code read_error = header_error;
        // libcurl asks before sending a body over 1 MiB and would wait a second for leave.
        if (!read_error && beast::iequals(parser.get()[http::field::expect], "100-continue")) {
            http::response<http::empty_body> proceed{http::status::continue_,
                                                     parser.get().version()};
            auto [continue_error, continue_size] =
                co_await http::async_write(stream, proceed, as_result);
            read_error = continue_error;
        }
        if (!read_error) {
            auto [body_error, body_size] =
                co_await http::async_read(stream, buffer, parser, as_result);
            read_error = body_error;
        }
        if (read_error) {
            if (const auto refusal = refusal_of(read_error)) {
                ResponseMessage message = to_message(*refusal, 11, false);
                beast::get_lowest_layer(stream).expires_after(io_timeout);
                co_await http::async_write(stream, message, as_result);
            }
            break;
        }
        beast::get_lowest_layer(stream).expires_never();
        RequestMessage message = parser.release();
        HttpRequest request = to_request(message);
        if (websocket::is_upgrade(message)) {
            co_await serve_websocket(shared, std::move(stream), std::move(message),
                                     std::move(request));
            co_return;
        }

        const Reply reply = shared.endpoint.answer(request);
        if (reply.stall) {
            co_await pause(stream, stall_duration);
            co_return;
        }
        if (reply.delay.count() > 0)
            co_await pause(stream, reply.delay);
        if (reply.close_mid_answer) {
            co_await write_truncated(stream, reply.response, message.version());
            co_return;
        }
        const bool keep_alive = message.keep_alive();
        ResponseMessage response = to_message(reply.response, message.version(), keep_alive);
        beast::get_lowest_layer(stream).expires_after(io_timeout);
        auto [write_error, written] = co_await http::async_write(stream, response, as_result);
        if (write_error || !keep_alive)
            break;
    }
    co_await finish(stream);
}

}  // namespace lumora::devserver::network
