#pragma once

// What the parts of the devserver's network code share. Beast's templates are
// by far the slowest code to compile, so they are instantiated once per stream
// type, each in a file of its own (http_session_plain.cpp, http_session_tls.cpp),
// and the two build side by side.

#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>

#include "network.hpp"

namespace lumora::devserver::network {

using PlainStream = boost::beast::tcp_stream;
using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;

inline constexpr auto as_result = boost::asio::as_tuple(boost::asio::use_awaitable);
inline constexpr std::chrono::seconds io_timeout{60};

struct Shared {
    Endpoint& endpoint;
    std::chrono::milliseconds ping_interval;
    std::size_t message_size_limit;
    std::atomic<std::uint64_t> next_connection_id{0};
};

inline void ignore_failure(const std::exception_ptr&) {}

// Serves the requests of one accepted connection, and the WebSocket it may turn into.
boost::asio::awaitable<void> serve_http(Shared& shared, PlainStream stream);
boost::asio::awaitable<void> serve_http(Shared& shared, TlsStream stream);

}  // namespace lumora::devserver::network
