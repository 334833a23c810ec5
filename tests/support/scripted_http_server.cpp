/*
 * Serves HTTP on a loopback port from one background thread, handling one connection at a time and
 * one request per connection. The test's thread queues answers; serve accepts a connection and
 * handle parses the request, records it and takes the front answer, or a 500 when none is queued.
 * Answers are therefore matched by order of arrival, not by target. The mutex guards the queue,
 * the recorded requests and the stalled sockets the two threads share.
 */
#include "support/scripted_http_server.hpp"

#include <algorithm>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <cctype>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace lumora::testing {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Content-Length counts bytes: the body "{}" gives 2, and a character outside ASCII counts more
// than once.
std::string raw_answer(const std::string& status_line, const std::string& body,
                       const std::string& content_type) {
    std::ostringstream answer;
    answer << "HTTP/1.1 " << status_line << "\r\nContent-Type: " << content_type
           << "\r\nContent-Length: " << body.size() << "\r\nConnection: close\r\n\r\n"
           << body;
    return answer.str();
}

}  // namespace

// Port 0 lets the system choose a free port, so servers in parallel tests don't collide. The
// acceptor already listens before the thread starts, so base() can be used as soon as the
// constructor returns.
ScriptedHttpServer::ScriptedHttpServer()
    : acceptor_(context_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    thread_ = std::thread([this] { serve(); });
}

ScriptedHttpServer::~ScriptedHttpServer() {
    boost::system::error_code ignored;
    // A loopback connection wakes the blocking accept so the thread can see the end.
    stopping_ = true;
    {
        tcp::socket poke(context_);
        poke.connect(acceptor_.local_endpoint(ignored), ignored);
    }
    thread_.join();
}

std::string ScriptedHttpServer::base() const {
    return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port());
}

void ScriptedHttpServer::answer_next(const std::string& status_line, const std::string& body,
                                     const std::string& content_type) {
    std::lock_guard lock(mutex_);
    answers_.push_back({Answer::Kind::scripted, raw_answer(status_line, body, content_type)});
}

void ScriptedHttpServer::stall_next() {
    std::lock_guard lock(mutex_);
    answers_.push_back({Answer::Kind::stall, {}});
}

void ScriptedHttpServer::answer_raw_next(const std::string& head_and_body) {
    std::lock_guard lock(mutex_);
    answers_.push_back({Answer::Kind::scripted, head_and_body});
}

void ScriptedHttpServer::answer_endlessly_next(const std::string& status_line,
                                               const std::string& content_type,
                                               const std::string& body_start) {
    std::lock_guard lock(mutex_);
    answers_.push_back({Answer::Kind::endless, "HTTP/1.1 " + status_line +
                                                   "\r\nContent-Type: " + content_type +
                                                   "\r\nConnection: close\r\n\r\n" + body_start});
}

void ScriptedHttpServer::answer_stalled(const std::string& status_line, const std::string& body) {
    std::optional<tcp::socket> socket;
    {
        std::lock_guard lock(mutex_);
        if (stalled_.empty())
            throw std::logic_error("no stalled request to answer");
        // The socket is moved out under the lock and written to after it, so a slow client doesn't
        // hold up requests() or the serving thread. The write happens on the caller's thread.
        socket.emplace(std::move(stalled_.front()));
        stalled_.erase(stalled_.begin());
    }
    boost::system::error_code error;
    asio::write(*socket, asio::buffer(raw_answer(status_line, body, "application/json")), error);
    socket->shutdown(tcp::socket::shutdown_both, error);
}

std::vector<ScriptedHttpServer::Request> ScriptedHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void ScriptedHttpServer::serve() {
    while (true) {
        boost::system::error_code error;
        tcp::socket socket(context_);
        acceptor_.accept(socket, error);
        // The connection that wakes accept at the end is dropped here, so it is never recorded as
        // a request.
        if (error || stopping_)
            return;
        handle(std::move(socket));
    }
}

void ScriptedHttpServer::handle(tcp::socket socket) {
    boost::system::error_code error;
    std::string data;
    // read_until may take in more than the head. head_end counts up to and including the blank
    // line, and whatever follows it in data is the start of the body.
    const std::size_t head_end =
        asio::read_until(socket, asio::dynamic_buffer(data), "\r\n\r\n", error);
    if (error)
        return;
    Request request;
    std::istringstream head(data.substr(0, head_end));
    std::string line;
    std::getline(head, line);
    std::istringstream request_line(line);
    request_line >> request.method >> request.target;
    std::size_t content_length = 0;
    // getline removes only the newline, so the blank line that ends the head arrives as a lone
    // carriage return.
    while (std::getline(head, line) && line != "\r") {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        // Header names are case-insensitive in HTTP, so tests can look them up in one spelling.
        // "Content-Type: text/plain" is stored as "content-type" with the value "text/plain"; when
        // a name is repeated, the last value stays.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        if (!value.empty() && value.back() == '\r')
            value.pop_back();
        if (name == "content-length")
            content_length = std::stoul(value);
        request.headers[name] = value;
    }
    request.body = data.substr(head_end);
    // Only the missing part is read. With a Content-Length of 10 and 4 bytes already in data, 6
    // more are awaited; asking for all 10 would wait for bytes the client never sends.
    if (request.body.size() < content_length) {
        std::string rest(content_length - request.body.size(), '\0');
        asio::read(socket, asio::buffer(rest), error);
        request.body += rest;
    }
    Answer answer{Answer::Kind::scripted,
                  "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: "
                  "close\r\n\r\n"};
    {
        std::lock_guard lock(mutex_);
        // Recorded before anything is written, so a test that has received its answer finds the
        // request in requests().
        requests_.push_back(request);
        if (!answers_.empty()) {
            answer = std::move(answers_.front());
            answers_.pop_front();
        }
        if (answer.kind == Answer::Kind::stall) {
            // Moving the socket into the list keeps the connection open after this function
            // returns; the client goes on waiting while the thread accepts the next one.
            stalled_.push_back(std::move(socket));
            return;
        }
    }
    asio::write(socket, asio::buffer(answer.head_and_body), error);
    if (answer.kind == Answer::Kind::endless) {
        // White space without end, until the client stops reading and goes.
        const std::string chunk(64 * 1024, ' ');
        // A failed write is the only way out, and until then no other connection is served.
        while (!error)
            asio::write(socket, asio::buffer(chunk), error);
    }
    socket.shutdown(tcp::socket::shutdown_both, error);
}

}  // namespace lumora::testing
