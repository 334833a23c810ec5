/*
 * Splits URLs with libcurl's URL parser and decides by scheme and host which ones may be used.
 * Both public parsers run the same routine and differ only in the Reach they pass, which selects
 * the scheme and loopback rules. Resolving a reference is separate: it yields a URL string that
 * has not been through those rules.
 */
#include "net/endpoint_policy.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "common/error.hpp"

namespace lumora {
namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlStringDeleter {
    void operator()(char* text) const { curl_free(text); }
};

// An absent part and a failed lookup both come back as an empty string, which parse_url turns into
// a default or leaves out. libcurl allocates the text, so it is owned here until copied.
std::string url_part(CURLU* url, CURLUPart part) {
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, 0) != CURLUE_OK)
        return {};
    std::unique_ptr<char, CurlStringDeleter> owned(raw);
    return owned.get();
}

std::string lower_case(std::string text) {
    // Taking unsigned char matters: std::tolower is undefined for a negative char, such as a UTF-8
    // byte.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

bool is_loopback_host(std::string_view host) {
    std::string bare(host);
    // inet_pton rejects the brackets of a URL's IPv6 host, so "[::1]" is tried as "::1".
    if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') {
        bare = bare.substr(1, bare.size() - 2);
    }
    if (lower_case(bare) == "localhost")
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, bare.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, bare.c_str(), &v6) == 1) {
        return std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
    }
    return false;
}

namespace {

enum class Reach { service, web };

ServiceUrl parse_url(std::string_view url, Reach reach) {
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed)
        throw Error("Out of memory");
    const std::string text(url);
    // The first flag lets through schemes libcurl was built without, such as ws, leaving the
    // choice to the check below. The second keeps dot segments, so "/a/../b" stays as written.
    if (curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(),
                     CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS) != CURLUE_OK) {
        // Without the query: the WebSocket URL carries the session token there.
        throw Error("Invalid URL: " + text.substr(0, text.find('?')));
    }
    ServiceUrl result;
    result.scheme = lower_case(url_part(parsed.get(), CURLUPART_SCHEME));
    result.secure = result.scheme == "https" || result.scheme == "wss";
    const bool scheme_allowed =
        reach == Reach::web ? result.scheme == "http" || result.scheme == "https"
                            : result.secure || result.scheme == "http" || result.scheme == "ws";
    if (!scheme_allowed)
        throw Error("Unsupported URL scheme: " + result.scheme);
    result.host = url_part(parsed.get(), CURLUPART_HOST);
    if (reach == Reach::service && !result.secure && !is_loopback_host(result.host)) {
        throw Error("Plain " + result.scheme + " is allowed only to a loopback host");
    }
    if (result.host.size() >= 2 && result.host.front() == '[') {
        result.host = result.host.substr(1, result.host.size() - 2);
    }
    result.port = url_part(parsed.get(), CURLUPART_PORT);
    if (result.port.empty())
        result.port = result.secure ? "443" : "80";
    result.target = url_part(parsed.get(), CURLUPART_PATH);
    if (result.target.empty())
        result.target = "/";
    // The path "/a" with query "b=1" gives "/a?b=1"; a fragment is never added.
    if (const std::string query = url_part(parsed.get(), CURLUPART_QUERY); !query.empty()) {
        result.target += "?" + query;
    }
    return result;
}

}  // namespace

ServiceUrl parse_service_url(std::string_view url) {
    return parse_url(url, Reach::service);
}

ServiceUrl parse_web_url(std::string_view url) {
    return parse_url(url, Reach::web);
}

std::string resolve_web_url(std::string_view base, std::string_view reference) {
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed)
        throw Error("Out of memory");
    const std::string base_text(base);
    const std::string reference_text(reference);
    if (curl_url_set(parsed.get(), CURLUPART_URL, base_text.c_str(), 0) != CURLUE_OK ||
        curl_url_set(parsed.get(), CURLUPART_URL, reference_text.c_str(), 0) != CURLUE_OK) {
        throw Error("Invalid URL: " + reference_text);
    }
    char* raw = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_URL, &raw, 0) != CURLUE_OK)
        throw Error("Invalid URL: " + reference_text);
    std::unique_ptr<char, CurlStringDeleter> owned(raw);
    return owned.get();
}

}  // namespace lumora
