#pragma once

#include <span>
#include <string>
#include <string_view>

namespace lumora {

// The policy served with every page of the application: scripts only from the
// application's scheme plus the given inline scripts (their "'sha256-…'"
// expressions), remote images allowed (stickers, previews and avatars live on the
// web), media from data: and blob: URLs (voice notes), no frames and no
// connections of the page's own. Plug-in objects, a <base> element and form
// submissions are refused by directives of their own: base-uri and form-action
// do not fall back to default-src, and 'none' states object-src outright.
std::string content_security_policy(std::span<const std::string_view> inline_script_hashes);

}  // namespace lumora
