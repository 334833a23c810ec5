#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumora::testing {

// A loopback WebSocket peer that accepts every handshake and then goes silent: it
// reads nothing more, answers no ping and never closes, like a peer whose path is
// black-holed. Written on plain sockets, so nothing of it answers for it.
class SilentWebSocketPeer {
  public:
    SilentWebSocketPeer();
    SilentWebSocketPeer(const SilentWebSocketPeer&) = delete;
    SilentWebSocketPeer& operator=(const SilentWebSocketPeer&) = delete;
    ~SilentWebSocketPeer();

    std::string url() const;  // "ws://127.0.0.1:<port>/ws"
    // Handshakes completed so far.
    std::size_t connections() const;

  private:
    void serve();

    boost::asio::io_context context_;
    boost::asio::ip::tcp::acceptor acceptor_;
    mutable std::mutex mutex_;
    std::vector<boost::asio::ip::tcp::socket> silent_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace lumora::testing
