#pragma once

#include <webkit2/webkit2.h>

#include <span>
#include <string>

#include "config/embedded_asset.hpp"

namespace lumora {

// Serves the embedded UI under the application's scheme, each answer with the
// page's content-security policy. The scheme is registered as secure (the page is
// a secure context) and CORS-enabled (module scripts are fetched in CORS mode).
void register_asset_scheme(WebKitWebContext* context, std::span<const EmbeddedAsset> assets,
                           std::string content_security_policy);

}  // namespace lumora
