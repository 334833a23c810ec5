#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

namespace lumora {

// What becomes of a navigation to the address: the application's own pages load,
// blob: addresses (the page's own files) are downloaded, anything else is refused.
// A data: address is refused outright, not downloaded: its content is whatever
// the address says, and it would land in the user's Downloads unasked.
enum class NavigationVerdict { load, download, refuse };
NavigationVerdict navigation_verdict(std::string_view uri);

// Keeps the view on the application's own pages by the verdict above, for the
// navigations of any frame; a link that asks for a new window with a web, mail or
// telephone address goes to `open_external`.
void install_navigation_policy(WebKitWebView* view,
                               std::function<void(const std::string& uri)> open_external);

}  // namespace lumora
