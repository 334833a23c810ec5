/*
 * Checks an address against the opener's scope before handing it to GIO, and turns a refusal or a
 * failed launch into an Error.
 */
#include "shell/url_launcher.hpp"

#include <gio/gio.h>

#include "app/glib_handles.hpp"
#include "common/error.hpp"
#include "config/opener_scope.hpp"

namespace lumora {

void open_with_default_handler(const std::string& url) {
    if (!opener_allows(url)) {
        throw Error("Not allowed to open url " + url);
    }
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
        // Owns the GError so that it is freed as the throw unwinds.
        GErrorPtr owned(error);
        throw Error(owned->message);
    }
}

}  // namespace lumora
