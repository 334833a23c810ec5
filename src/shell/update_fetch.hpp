#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace lumora {

struct FetchCallbacks {
    // Once, before the first piece: the announced length, when the answer gave one.
    std::function<void(std::optional<std::uint64_t> content_length)> started;
    // Each piece of the body as it arrives; what it throws ends the transfer.
    std::function<void(std::span<const char> piece)> piece;
};

// What one fetch may take: its body's bytes and its whole time. Without an overall
// deadline a host that trickles a byte now and then holds the updater for ever.
struct FetchLimits {
    std::size_t max_bytes = 0;
    std::chrono::milliseconds deadline{std::chrono::minutes(1)};
};

// GETs a URL of the update server on the calling thread: https anywhere, plain
// http only to a loopback host; no redirect is followed and TLS is verified. Any
// answer but 200, a body over the byte limit (announced or received), a transfer
// that moves nothing for a minute or is not done by the deadline, and a broken
// one throw lumora::Error; so does what a callback throws.
void fetch_update_url(const std::string& url, const FetchLimits& limits,
                      const FetchCallbacks& callbacks);

// The whole body of a small answer, such as the manifest.
std::string fetch_update_text(const std::string& url, const FetchLimits& limits);

}  // namespace lumora
