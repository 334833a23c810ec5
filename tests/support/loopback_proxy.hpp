#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumora::testing {

// A TCP proxy on 127.0.0.1 in front of a loopback port, for a client whose path to
// the service goes bad: it can swallow everything in both directions while the
// connections stay open (a black-holed route), and cut every connection with a
// reset. It serves from its own thread until destroyed.
class LoopbackProxy {
  public:
    explicit LoopbackProxy(std::uint16_t target_port);
    LoopbackProxy(const LoopbackProxy&) = delete;
    LoopbackProxy& operator=(const LoopbackProxy&) = delete;
    ~LoopbackProxy();

    std::uint16_t port() const;
    // While on, bytes read from either side are dropped; new connections are still
    // accepted and then hear nothing, like every open one.
    void set_black_hole(bool on);
    // Ends every open connection on both sides at once with a TCP reset.
    void reset_connections();
    std::size_t connections_accepted() const;

    struct Link;

  private:
    void accept_next();

    boost::asio::io_context context_;
    boost::asio::ip::tcp::acceptor acceptor_;
    const std::uint16_t target_port_;
    std::atomic<bool> black_hole_{false};
    std::atomic<std::size_t> accepted_{0};
    // Touched on the proxy's thread only.
    std::vector<std::weak_ptr<Link>> links_;
    std::thread thread_;
};

}  // namespace lumora::testing
