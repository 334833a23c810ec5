#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace lumora {

// Keeps the view on the application's own pages: navigations of any frame to
// another origin are refused, data: and blob: addresses are downloaded, and a
// link that asks for a new window with a web, mail or telephone address goes to
// `open_external`.
void install_navigation_policy(WebKitWebView* view,
                               std::function<void(const std::string& uri)> open_external);

}  // namespace lumora
