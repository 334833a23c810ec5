/*
 * Performs one blocking libcurl GET and hands the body to the caller's callbacks as it arrives.
 * fetch_update_url checks the URL, configures the handle and runs it; libcurl then calls on_body,
 * which finds the shared Transfer through its user pointer. An exception must not pass through
 * libcurl's C frames, so on_body stores it in the Transfer and stops the transfer, and
 * fetch_update_url rethrows it afterwards. fetch_update_text runs the same fetch and gathers the
 * pieces in a string.
 */
#include "shell/update_fetch.hpp"

#include <curl/curl.h>

#include <chrono>
#include <exception>
#include <memory>

#include "common/error.hpp"
#include "net/endpoint_policy.hpp"

namespace lumora {
namespace {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct Transfer {
    Transfer(CURL* easy, std::size_t max_bytes, const FetchCallbacks& callbacks)
        : easy(easy), max_bytes(max_bytes), callbacks(callbacks) {}

    CURL* easy;
    std::size_t max_bytes;
    const FetchCallbacks& callbacks;
    std::size_t received = 0;
    bool started = false;
    std::exception_ptr failure;

    // Runs once per transfer, on the first body piece or after an empty body; the headers have
    // arrived by then, so the announced length is known if there is one.
    void start() {
        started = true;
        curl_off_t length = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        // libcurl reports an unknown length as -1. The sign is tested before the cast, since -1 as
        // an unsigned number would exceed the limit. A length equal to the limit passes: with
        // 65536 allowed, 65537 is the first one refused.
        if (length >= 0 && static_cast<std::uint64_t>(length) > max_bytes) {
            throw Error("The update file is too large");
        }
        if (callbacks.started) {
            callbacks.started(length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
        }
    }
};

// Answers 0 as long as no response has been received.
long status_of(CURL* easy) {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

// libcurl passes 1 as the element size, so `size` is the number of bytes. Returning anything other
// than `size` makes libcurl end the transfer with a write error.
std::size_t on_body(char* data, std::size_t, std::size_t size, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    try {
        if (status_of(transfer.easy) != 200) {
            return 0;  // an error page is not read; the status is reported afterwards
        }
        if (!transfer.started) {
            transfer.start();
        }
        // Counted before the piece is handed on, so the piece that crosses the limit never reaches
        // the callback. With a limit of 100, pieces of 60 and 50 bytes deliver the 60 and then
        // throw at 110.
        transfer.received += size;
        if (transfer.received > transfer.max_bytes) {
            throw Error("The update file is too large");
        }
        if (transfer.callbacks.piece) {
            transfer.callbacks.piece({data, size});
        }
        return size;
    } catch (...) {
        transfer.failure = std::current_exception();
        return 0;
    }
}

void check_url(const std::string& url) {
    auto parsed = parse_service_url(url);  // https, or http to loopback only
    if (parsed.scheme != "https" && parsed.scheme != "http") {
        throw Error("The update URL is not an http address: " + url);
    }
}

}  // namespace

void fetch_update_url(const std::string& url, const FetchLimits& limits,
                      const FetchCallbacks& callbacks) {
    check_url(url);
    EasyHandle easy(curl_easy_init());
    if (!easy) {
        throw Error("libcurl could not start a transfer");
    }
    Transfer transfer(easy.get(), limits.max_bytes, callbacks);
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect therefore ends as an answer other than 200, and the URL that check_url accepted
    // is the one requested.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its time-outs, which would affect the other threads of
    // the process.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 20L);
    // A transfer that moves nothing for a minute has stalled.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.deadline.count()));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    // Timed here, around the whole transfer: libcurl's own total time can read a
    // little short of the deadline that ended it on a busy machine.
    const auto started = std::chrono::steady_clock::now();
    CURLcode result = curl_easy_perform(e);
    const auto taken = std::chrono::steady_clock::now() - started;
    // The stored exception comes first, because libcurl itself would report only a write error for
    // it.
    if (transfer.failure) {
        std::rethrow_exception(transfer.failure);
    }
    // Looked at before the result code: on_body refuses an error page, so its transfer also ends
    // as a write error and would hide the status. A status of 0 means no answer came, and the
    // checks below explain that.
    if (auto status = status_of(e); status != 200 && status != 0) {
        throw Error("The update server answered HTTP " + std::to_string(status));
    }
    // A time-out is the overall deadline's, not the stall floor's or the
    // connection's, once the whole time passed.
    if (result == CURLE_OPERATION_TIMEDOUT && taken >= limits.deadline) {
        throw Error("The update was not fetched within " +
                    std::to_string(limits.deadline.count() / 1000) + " s");
    }
    if (result != CURLE_OK) {
        throw Error(std::string("The update could not be fetched: ") + curl_easy_strerror(result));
    }
    // libcurl does not call on_body for an empty body, so the callback is told here that the
    // transfer started.
    if (!transfer.started) {
        transfer.start();  // an empty body
    }
}

std::string fetch_update_text(const std::string& url, const FetchLimits& limits) {
    std::string body;
    fetch_update_url(url, limits, {.started = {}, .piece = [&body](std::span<const char> piece) {
                                       body.append(piece.data(), piece.size());
                                   }});
    return body;
}

}  // namespace lumora
