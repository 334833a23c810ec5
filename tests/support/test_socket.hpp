#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace lumora::testing {

struct SocketFrame {
    bool text = true;
    std::string data;
};

// A WebSocket client for the tests, on 127.0.0.1. Every wait is bounded.
class TestSocket {
  public:
    // Connects and shakes hands with the target ("/ws?token=..."). On a refused handshake
    // the socket is not open and refused_status() holds the answer's status.
    TestSocket(std::uint16_t port, const std::string& target);
    TestSocket(const TestSocket&) = delete;
    TestSocket& operator=(const TestSocket&) = delete;
    ~TestSocket();

    bool open() const;
    unsigned refused_status() const;

    // The next data frame, or nothing once the wait is over or the socket closed.
    std::optional<SocketFrame> next_frame(std::chrono::milliseconds wait = std::chrono::seconds(5));
    // The text of the next text frame; binary frames before it are skipped.
    std::optional<std::string> next_text(std::chrono::milliseconds wait = std::chrono::seconds(5));
    // Pings received so far (their payloads).
    std::deque<std::string> pings() const;
    // Waits until the server has closed the socket.
    bool wait_closed(std::chrono::milliseconds wait = std::chrono::seconds(5));

    void send_text(const std::string& text);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A WebSocket client over TLS that trusts only the given PEM certificate.
class TlsTestSocket {
  public:
    TlsTestSocket(std::uint16_t port, const std::string& target, const std::string& ca_file);
    TlsTestSocket(const TlsTestSocket&) = delete;
    TlsTestSocket& operator=(const TlsTestSocket&) = delete;
    ~TlsTestSocket();

    bool open() const;
    std::optional<std::string> next_text(std::chrono::milliseconds wait = std::chrono::seconds(5));

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Writes raw bytes to the port and reads whatever comes back until the peer closes
// (bounded), for requests no ordinary client would send.
std::string raw_exchange(std::uint16_t port, const std::string& bytes);

}  // namespace lumora::testing
