#pragma once

#include <string>
#include <string_view>

namespace lumora {

// A URL of the service, taken apart.
struct ServiceUrl {
    std::string scheme;  // "https", "http", "wss" or "ws", lower case
    std::string host;    // without brackets for IPv6
    std::string port;    // the explicit port, else the scheme's default
    std::string target;  // path and query, "/" at least
    bool secure = false;
};

// Parses a URL the client may use to reach the service: https and wss anywhere,
// plain http and ws only to a loopback host (the local devserver), so a bearer
// token never travels in the clear over a network. Throws lumora::Error with the
// reason for anything else.
ServiceUrl parse_service_url(std::string_view url);

// Parses the address of a web page to fetch for the user: http or https to any host
// (the fetch decides which addresses it connects to). Throws lumora::Error otherwise.
ServiceUrl parse_web_url(std::string_view url);

// A reference found on a web page ("/img/a.png", "//cdn.example/a.png", a full URL)
// resolved against the page's URL. Throws lumora::Error when it makes no URL.
std::string resolve_web_url(std::string_view base, std::string_view reference);

// 127.0.0.0/8, ::1 and "localhost".
bool is_loopback_host(std::string_view host);

}  // namespace lumora
