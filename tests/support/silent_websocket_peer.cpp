/*
 * Answers WebSocket handshakes by hand on one background thread and then keeps the sockets without
 * using them. The thread accepts, reads the request head, replies and stores the socket, one
 * connection at a time. The mutex guards the stored sockets and the stop flag, which the owner's
 * thread also touches.
 */
#include "support/silent_websocket_peer.hpp"

#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <cctype>
#include <cstdint>
#include <sstream>

#include "common/base64.hpp"

namespace lumora::testing {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// RFC 6455: the key with the protocol's GUID, hashed with SHA-1, in base64.
std::string accept_value(const std::string& key) {
    const std::string joined = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    std::array<std::uint8_t, SHA_DIGEST_LENGTH> digest{};
    SHA1(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), digest.data());
    return base64_encode(digest);
}

std::string websocket_key(const std::string& head) {
    std::istringstream lines(head);
    std::string line;
    while (std::getline(lines, line)) {
        const auto colon = line.find(':');
        // The request line, such as "GET /ws HTTP/1.1", and the blank line at the end have no
        // colon and are passed over.
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        // HTTP header names are case-insensitive, so the name is lowered before it is compared.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (name != "sec-websocket-key")
            continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        // getline() leaves the "\r" of each line end, which would change the hash. If nothing but
        // blanks remains, npos + 1 wraps to 0 and the value becomes empty.
        value.erase(value.find_last_not_of("\r ") + 1);
        return value;
    }
    return "";
}

}  // namespace

// Port 0 lets the system choose a free port. The acceptor listens before the thread starts, so
// url() is valid and clients can connect as soon as construction ends.
SilentWebSocketPeer::SilentWebSocketPeer()
    : acceptor_(context_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    thread_ = std::thread([this] { serve(); });
}

SilentWebSocketPeer::~SilentWebSocketPeer() {
    {
        std::lock_guard lock(mutex_);
        // Set before the waking connection is made; otherwise the thread could take that
        // connection for a client and go back to accept.
        stopping_ = true;
    }
    // A loopback connection wakes the blocking accept so the thread can see the end.
    boost::system::error_code ignored;
    {
        tcp::socket poke(context_);
        poke.connect(acceptor_.local_endpoint(ignored), ignored);
    }
    thread_.join();
}

std::string SilentWebSocketPeer::url() const {
    return "ws://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + "/ws";
}

std::size_t SilentWebSocketPeer::connections() const {
    std::lock_guard lock(mutex_);
    return silent_.size();
}

void SilentWebSocketPeer::serve() {
    while (true) {
        boost::system::error_code error;
        tcp::socket socket(context_);
        acceptor_.accept(socket, error);
        {
            // The lock covers only this check. Holding it through the read below would block
            // connections() while a client is slow to send.
            std::lock_guard lock(mutex_);
            if (error || stopping_)
                return;
        }
        std::string head;
        asio::read_until(socket, asio::dynamic_buffer(head), "\r\n\r\n", error);
        if (error)
            continue;
        const std::string answer =
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Accept: " +
            accept_value(websocket_key(head)) + "\r\n\r\n";
        asio::write(socket, asio::buffer(answer), error);
        if (error)
            continue;
        std::lock_guard lock(mutex_);
        // Storing the socket keeps the connection open, as its destructor would close it. It
        // happens only after the reply was written, so connections() counts answered handshakes.
        silent_.push_back(std::move(socket));
    }
}

}  // namespace lumora::testing
