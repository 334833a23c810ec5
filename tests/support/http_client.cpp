/*
 * Sends one blocking request per call on a libcurl handle of its own, so no connection or setting
 * carries over between calls. An HTTP error status is a normal result; transport_error is filled
 * only when the transfer itself fails.
 */
#include "support/http_client.hpp"

#include <curl/curl.h>

#include <memory>

namespace lumora::testing {
namespace {

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// libcurl may hand over a body in several pieces, so this appends. Returning any other number than
// the bytes given would abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

}  // namespace

HttpResult perform(const HttpCall& call) {
    std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    curl_slist* raw_headers = nullptr;
    if (call.body)
        raw_headers = curl_slist_append(raw_headers, "Content-Type: application/json");
    if (!call.bearer.empty()) {
        raw_headers =
            curl_slist_append(raw_headers, ("Authorization: Bearer " + call.bearer).c_str());
    }
    // Takes the list over after the last append, since appending to an empty list yields a new
    // head. libcurl does not copy it, so it has to live until the request is done.
    std::unique_ptr<curl_slist, HeaderListDeleter> headers(raw_headers);

    HttpResult result;
    CURL* curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_URL, call.url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, call.method.c_str());
    // Keeps libcurl from using signals for its time-outs, which matters with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    // Sends a path such as /a/../b as written instead of folding it to /b.
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    if (call.body) {
        // libcurl keeps only the pointer, and call outlives the request. The explicit size lets a
        // body with zero bytes in it go out whole.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, call.body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(call.body->size()));
    }
    if (!call.ca_file.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, call.ca_file.c_str());
    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK)
        result.transport_error = curl_easy_strerror(code);
    // Read after a failure too: an answer cut short has both a status and a transport_error, and
    // the status stays 0 when no response came.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    return result;
}

HttpResult post_json(const std::string& base, const std::string& path, const nlohmann::json& body,
                     const std::string& bearer, const std::string& ca_file) {
    return perform(HttpCall{"POST", base + path, body.dump(), bearer, ca_file});
}

HttpResult get(const std::string& base, const std::string& path, const std::string& bearer) {
    return perform(HttpCall{"GET", base + path, std::nullopt, bearer});
}

}  // namespace lumora::testing
