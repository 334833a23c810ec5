/*
 * Checks how the X and Wayland display names together decide whether the screen can be shared, and
 * which reason is given when it cannot.
 */
#include "media/screen_access.hpp"

#include <gtest/gtest.h>

namespace lumora::media {
namespace {

TEST(ScreenAccess, OnlyAnX11SessionSharesItsScreen) {
    struct Case {
        const char* display;
        const char* wayland_display;
        std::optional<std::string> x_display;
        std::string_view unavailable;
    };
    // An empty name counts like a null one: ":1" with "" is shared, and "" alone gives
    // "no-display".
    for (const Case& c : {
             Case{":0", nullptr, ":0", ""},
             Case{":1", "", ":1", ""},
             Case{nullptr, "wayland-0", std::nullopt, "wayland"},
             Case{":0", "wayland-0", std::nullopt, "wayland"},  // XWayland sees only X windows
             Case{nullptr, nullptr, std::nullopt, "no-display"},
             Case{"", nullptr, std::nullopt, "no-display"},
         }) {
        const ScreenAccess access = screen_access_of(c.display, c.wayland_display);
        // A null pointer must not be streamed as text, hence the substitute.
        EXPECT_EQ(access.x_display, c.x_display) << (c.display ? c.display : "(none)");
        EXPECT_EQ(access.unavailable, c.unavailable) << (c.display ? c.display : "(none)");
    }
}

}  // namespace
}  // namespace lumora::media
