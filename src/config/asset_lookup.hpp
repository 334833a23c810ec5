#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/embedded_asset.hpp"

namespace lumora {

struct ServedAsset {
    std::string body;  // decompressed
    std::string mime_type;
};

// The MIME type by the path's extension; "application/octet-stream" for any other.
std::string_view mime_type_for_path(std::string_view path);

// The asset that answers a request path: "/" appends "index.html"; a missing key
// is tried with ".html", then "/index.html", and finally the page itself, so every
// unknown path of the application answers with "index.html". Nothing when even the
// page is missing.
const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> table, std::string_view path);

// find_asset, decompressed and typed. Throws lumora::Error when the stream is corrupt.
std::optional<ServedAsset> serve_asset(std::span<const EmbeddedAsset> table, std::string_view path);

}  // namespace lumora
