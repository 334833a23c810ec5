#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <span>
#include <string>

#include "config/embedded_asset.hpp"
#include "shell/page_stream_routes.hpp"

namespace lumora {

// Serves the embedded UI under the application's scheme, each answer with the
// page's content-security policy. The scheme is registered as secure (the page is
// a secure context) and CORS-enabled (module scripts are fetched in CORS mode).
// A path one of the stream routes knows is answered with its live stream instead.
void register_asset_scheme(WebKitWebContext* context, std::span<const EmbeddedAsset> assets,
                           std::string content_security_policy,
                           std::shared_ptr<PageStreamRoutes> streams);

}  // namespace lumora
