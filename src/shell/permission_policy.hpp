#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace lumora {

// What a page asks the web view's host to allow.
enum class PermissionKind {
    media_capture,    // camera and/or microphone (voice notes, calls)
    display_capture,  // the screen
    other,            // notifications, location, clipboard, pointer lock, device names, ...
};

// Camera and microphone are allowed to the application's own page only; every
// other request, and any request of another page, is refused.
bool permission_granted(PermissionKind kind, std::string_view page_uri);

// Answers the view's permission requests by `permission_granted` for the page it shows.
void install_permission_policy(WebKitWebView* view);

}  // namespace lumora
