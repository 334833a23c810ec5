// The chat screen at the program's largest interface scale in the default
// window, as WebKitGTK lays it out: no control cut off, the header's folded
// actions in its menu, the message field still wide enough to write in.
#include <gtest/gtest.h>

#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "keyboard_focus.hpp"
#include "two_people.hpp"

namespace lumora::testing {
namespace {

// WebKitGTK answers an element's box in the zoomed root's own pixels, while
// the window and hit tests count the window's: this many of the latter to one.
constexpr const char* window_pixels = R"(
    const zoomed = innerWidth / document.documentElement.getBoundingClientRect().width;
)";

// The controls under the selector that are drawn but lie outside the window or
// have their middle covered or clipped, by name.
const std::string cut_controls_script = std::string(window_pixels) + R"(
    const [selector] = arguments;
    return [...document.querySelectorAll(selector)]
        .filter((control) => control.checkVisibility())
        .filter((control) => {
            const own = control.getBoundingClientRect();
            const box = {left: own.left * zoomed, top: own.top * zoomed,
                         right: own.right * zoomed, bottom: own.bottom * zoomed};
            if (box.left < 0 || box.top < 0 || box.right > innerWidth + 0.5 ||
                box.bottom > innerHeight + 0.5) return true;
            const hit = document.elementFromPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
            return !hit || !(control === hit || control.contains(hit));
        })
        .map((control) => control.getAttribute('aria-label') ?? control.className);
)";

class LargerText : public TwoPeople {};

TEST_F(LargerText, TheChatScreenHoldsAtTwiceTheSizeInTheDefaultWindow) {
    const auto [alice_key, bob_key] = meet();
    auto& a = alice_.driver();
    a.set_window_size(900, 620);
    ASSERT_TRUE(a.wait_until("return innerWidth <= 900 && innerHeight <= 620"));

    // "Масштаб интерфейса" 200 % from the settings page, which is then left.
    a.click(a.element(".workspace-rail [aria-label='Настройки']"));
    a.click(a.button("⚙ Расширенные настройки ▼"));
    a.click(a.button("200%"));
    ASSERT_TRUE(a.wait_until("return document.documentElement.style.zoom === '200%'"));
    a.press({keys::escape});
    ASSERT_TRUE(a.wait_until("return !document.querySelector('.settings-page')"));
    // By keys: the driver's pointer misses what the zoom moved.
    ASSERT_TRUE(tab_to(a, "e.matches(\"[data-contact='" + bob_key + "']\")"));
    a.press({keys::enter});
    ASSERT_TRUE(a.wait_until(
        "return document.querySelector('.chat-title')?.textContent.includes('Борис') === true"));
    capture_both_screens("larger-text-chat");

    EXPECT_EQ(a.execute(cut_controls_script, {".chat-header button, .compose-bar button, "
                                              ".compose-input"}),
              nlohmann::json::array());
    const double field = a.execute(std::string(window_pixels) +
                                   "return document.querySelector('.compose-input')"
                                   ".getBoundingClientRect().width * zoomed");
    EXPECT_GE(field, 150);

    // The header's actions that do not fit are the entries of its menu.
    const auto folded = a.execute(
        "return [...document.querySelectorAll('.chat-header .header-action')]"
        "  .filter((action) => !action.checkVisibility()).map((action) => action.title)");
    ASSERT_FALSE(folded.empty());
    ASSERT_TRUE(tab_to(a, "e.matches('.header-overflow-button')", 10, true));
    a.press({keys::enter});
    a.element(".header-overflow-menu [role=menuitem]");
    EXPECT_EQ(a.execute("return [...document.querySelectorAll('.header-overflow-menu "
                        "[role=menuitem]')].map((entry) => entry.textContent)"),
              folded);
}

}  // namespace
}  // namespace lumora::testing
