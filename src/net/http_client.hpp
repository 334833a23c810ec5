#pragma once

#include <sys/socket.h>

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/error.hpp"

namespace lumora {

// The largest answer body read: what the service answers is a few records, except
// where a message travels, which may be as large as a socket frame.
inline constexpr std::size_t default_answer_limit = std::size_t{4} << 20;
inline constexpr std::size_t message_answer_limit = std::size_t{64} << 20;

// The one file part of a multipart/form-data body (RFC 7578). libcurl draws the
// boundary and writes the part's headers, escaping a quote, CR and LF of the file
// name as %22, %0D and %0A; other bytes of the name (UTF-8) go as they are.
struct FormFile {
    std::string field_name;
    std::string file_name;
    // A media type "type/subtype"; any other text fails the request before it is sent.
    std::string content_type;
    std::vector<std::uint8_t> data;
};

struct HttpRequest {
    std::string method;  // "GET", "POST", "PUT", "PATCH", "DELETE"
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    // Nothing: no body and no Content-Type are sent at all.
    std::optional<std::string> body;
    // A longer answer body ends the request with a transport error while it is read.
    std::size_t answer_limit = default_answer_limit;
    // Whether a longer body instead ends the transfer there and answers what came.
    bool cut_at_limit = false;
    // Instead of the client's time-out for the whole request, when set.
    std::optional<std::chrono::milliseconds> timeout{};
    // Set for an address of the open web: plain http goes to any host, no proxy is used,
    // no connection is kept for another request, and every address the request is about
    // to connect to is asked first; a refused one is never connected. The address asked
    // is the one connected, so a name cannot resolve one way for the check and another
    // for the connection.
    std::function<bool(const sockaddr* address, socklen_t length)> allow_address{};
    // Sent as a multipart/form-data body instead, when there is no `body`.
    std::optional<FormFile> form_file = std::nullopt;
};

struct HttpResponse {
    unsigned status = 0;
    std::string body;
    // The answer's Content-Type header; empty without one.
    std::string content_type{};
    // Where a redirect answer points, resolved against the request's URL; empty otherwise.
    std::string redirect_url{};
};

// The request never got an answer: no connection, TLS failure, time-out, a refused
// URL. Its text is the transport's own.
class HttpTransportError : public Error {
  public:
    using Error::Error;
};

struct HttpClientOptions {
    // Limit on each whole request: connect, send and answer.
    std::chrono::milliseconds timeout{std::chrono::seconds(20)};
    // Certificates to verify the service against instead of the system's bundle.
    std::optional<std::string> ca_file;
};

// HTTP and HTTPS through libcurl. One thread drives every transfer with curl's
// multi interface; each request is an awaitable that completes on the awaiting
// coroutine's executor. Redirects are never followed, TLS is always verified,
// and plain http goes to loopback hosts only (except for a request of the open
// web, see HttpRequest::allow_address). Safe to share between threads.
class HttpClient {
  public:
    explicit HttpClient(HttpClientOptions options = {});
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;
    // Requests still running complete with a transport error.
    ~HttpClient();

    // Throws HttpTransportError when no answer came; any status is an answer.
    boost::asio::awaitable<HttpResponse> send(HttpRequest request);

  private:
    class Driver;
    std::unique_ptr<Driver> driver_;
};

}  // namespace lumora
