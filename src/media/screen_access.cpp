/*
 * Picks a screen sharing answer from two environment values, with Wayland overruling any X
 * display.
 */
#include "media/screen_access.hpp"

#include <cstdlib>

namespace lumora::media {
namespace {

bool given(const char* value) {
    return value != nullptr && *value != '\0';
}

}  // namespace

ScreenAccess screen_access_of(const char* display, const char* wayland_display) {
    // Checked first because XWayland sets DISPLAY as well: ":0" beside "wayland-0" must give
    // "wayland".
    if (given(wayland_display))
        return {std::nullopt, "wayland"};
    if (!given(display))
        return {std::nullopt, "no-display"};
    return {std::string(display), ""};
}

ScreenAccess desktop_screen_access() {
    return screen_access_of(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
}

}  // namespace lumora::media
