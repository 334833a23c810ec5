#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumora::media {

// Whether the screen can be shared, and from which X display. On X11 GStreamer's
// ximagesrc reads the whole screen; a Wayland session gives the screen only
// through the desktop's portal, which the engine does not use, and an X client
// there (XWayland) would see only the other X clients' windows.
struct ScreenAccess {
    std::optional<std::string> x_display;  // set when the screen can be shared
    // Why it cannot: "wayland" or "no-display"; empty when it can.
    std::string_view unavailable;
};

// From the session's DISPLAY and WAYLAND_DISPLAY (null or empty when unset).
ScreenAccess screen_access_of(const char* display, const char* wayland_display);
// The process's own session.
ScreenAccess desktop_screen_access();

}  // namespace lumora::media
