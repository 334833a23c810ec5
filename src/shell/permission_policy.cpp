/*
 * Answers a web view's permission requests at once, without asking the user. The signal handler
 * decide sorts the request with kind_of, puts the kind and the view's current address to
 * permission_granted, and allows or denies accordingly.
 */
#include "shell/permission_policy.hpp"

#include "common/log.hpp"
#include "config/app_scheme.hpp"

namespace lumora {
namespace {

PermissionKind kind_of(WebKitPermissionRequest* request) {
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        return PermissionKind::other;
    }
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    // Screen capture comes as the same request type as camera and microphone, so it must be told
    // apart here or it would be granted with them.
    if (webkit_user_media_permission_is_for_display_device(media)) {
        return PermissionKind::display_capture;
    }
    return PermissionKind::media_capture;
}

gboolean decide(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
    const char* uri = webkit_web_view_get_uri(view);
    if (permission_granted(kind_of(request), uri != nullptr ? uri : "")) {
        webkit_permission_request_allow(request);
    } else {
        log::lib()->warn("permission refused: {} from {}", G_OBJECT_TYPE_NAME(request),
                         uri != nullptr ? uri : "(no page)");
        webkit_permission_request_deny(request);
    }
    // Both branches have answered, so WebKit's default handling must not follow.
    return TRUE;
}

}  // namespace

bool permission_granted(PermissionKind kind, std::string_view page_uri) {
    return kind == PermissionKind::media_capture &&
           origin_of_page(page_uri) == PageOrigin::application;
}

void install_permission_policy(WebKitWebView* view) {
    g_signal_connect(view, "permission-request", G_CALLBACK(decide), nullptr);
}

}  // namespace lumora
