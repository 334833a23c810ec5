/*
 * Turns a request path into a decompressed body with a MIME type. serve_asset has find_asset
 * normalise the path and try up to four keys by binary search, then decompresses the hit. The
 * table must be sorted by key, or assets that are present can be missed.
 */
#include "config/asset_lookup.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "config/brotli.hpp"

namespace lumora {
namespace {

const EmbeddedAsset* find_key(std::span<const EmbeddedAsset> table, std::string_view key) {
    auto it =
        std::lower_bound(table.begin(), table.end(), key,
                         [](const EmbeddedAsset& a, std::string_view k) { return a.key < k; });
    // lower_bound gives the first key not below the wanted one, which may be a different key or
    // the end, hence both tests. The pointer returned refers into the caller's table.
    return it != table.end() && it->key == key ? &*it : nullptr;
}

}  // namespace

std::string_view mime_type_for_path(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> types{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/vnd.microsoft.icon"},
        {".json", "application/json"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
    }};
    // The folders are cut off first, so that a dot in a folder name is not taken for an extension:
    // "/v1.2/readme" leaves "readme", which has none.
    auto slash = path.rfind('/');
    auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return "application/octet-stream";
    }
    auto extension = name.substr(dot);
    // The comparison is exact and case-sensitive, so ".JS" gets the general type.
    for (const auto& [ext, type] : types) {
        if (ext == extension) {
            return type;
        }
    }
    return "application/octet-stream";
}

const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> table, std::string_view path) {
    std::string wanted(path);
    if (wanted.empty() || wanted.front() != '/') {
        wanted.insert(wanted.begin(), '/');
    }
    if (wanted.back() == '/') {
        wanted += "index.html";
    }
    // The order sets the precedence: "/chat" tries "/chat", "/chat.html", "/chat/index.html" and
    // then "/index.html".
    for (const std::string& candidate :
         {wanted, wanted + ".html", wanted + "/index.html", std::string("/index.html")}) {
        if (const auto* asset = find_key(table, candidate)) {
            return asset;
        }
    }
    return nullptr;
}

std::optional<ServedAsset> serve_asset(std::span<const EmbeddedAsset> table,
                                       std::string_view path) {
    const auto* asset = find_asset(table, path);
    if (asset == nullptr) {
        return std::nullopt;
    }
    // Typed by the key found, not the path requested: when "/chat" is answered by "/index.html",
    // the type must be text/html, while the path itself has no extension.
    return ServedAsset{brotli_decompress(asset->compressed),
                       std::string(mime_type_for_path(asset->key))};
}

}  // namespace lumora
