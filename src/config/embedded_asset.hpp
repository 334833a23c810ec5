#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace lumora {

// One file of the web UI as the build embedded it: a raw brotli stream under the
// absolute path the page refers to it by ("/index.html", "/assets/index-….js").
struct EmbeddedAsset {
    std::string_view key;
    std::span<const std::uint8_t> compressed;
};

// The table generated from the UI build output, sorted by key.
std::span<const EmbeddedAsset> embedded_assets();
// "'sha256-…'" of each script asset, in table order.
std::span<const std::string_view> embedded_script_hashes();
// "'sha256-…'" of each inline script of the page (the early theme script).
std::span<const std::string_view> embedded_inline_script_hashes();

}  // namespace lumora
