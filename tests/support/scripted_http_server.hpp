#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumora::testing {

// A loopback HTTP server that answers each request with the next scripted raw
// answer, byte for byte (so a test can send any status line), and keeps every
// request as it arrived.
class ScriptedHttpServer {
  public:
    struct Request {
        std::string method;
        std::string target;                          // raw, undecoded
        std::map<std::string, std::string> headers;  // names in lower case
        std::string body;
    };

    ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;
    ~ScriptedHttpServer();

    std::string base() const;  // "http://127.0.0.1:<port>"

    // The next request gets this status line and body ("HTTP/1.1 " is put before it).
    void answer_next(const std::string& status_line, const std::string& body,
                     const std::string& content_type = "application/json");
    // The next request is read but never answered.
    void stall_next();
    // The next request gets exactly these bytes, head and body, then the connection ends.
    void answer_raw_next(const std::string& head_and_body);
    // The next request gets this status line and a body without end (its start, then
    // blanks): the server writes until the client goes.
    void answer_endlessly_next(const std::string& status_line,
                               const std::string& content_type = "application/json",
                               const std::string& body_start = "");
    // Answers the oldest stalled request after all (a JSON body).
    void answer_stalled(const std::string& status_line, const std::string& body);

    std::vector<Request> requests() const;

  private:
    void serve();
    void handle(boost::asio::ip::tcp::socket socket);

    boost::asio::io_context context_;
    boost::asio::ip::tcp::acceptor acceptor_;
    mutable std::mutex mutex_;
    struct Answer {
        enum class Kind { scripted, stall, endless };
        Kind kind;
        std::string head_and_body;  // the endless one: its head
    };
    std::deque<Answer> answers_;
    std::vector<Request> requests_;
    std::vector<boost::asio::ip::tcp::socket> stalled_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace lumora::testing
