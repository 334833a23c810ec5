/*
 * Brings onboarding to its tall keys step and checks, at two window sizes, that the top of the
 * card can be reached by scrolling.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "program_window.hpp"

namespace lumora::testing {
namespace {

// The keys step with its transfer code is taller than a 1280×800 or 800×600
// screen: scrolled to its top, the card shows its own top edge, logo first.
TEST(OnboardingLayout, ACardTallerThanTheWindowScrollsToItsTop) {
    ProgramWindow window;
    ASSERT_TRUE(window.booted());
    auto& driver = window.driver();
    driver.type(driver.element("input[placeholder='Ваш никнейм']"), "Медведь");
    driver.click(driver.button("Начать →"));
    driver.click(driver.button("🔲 QR для переноса на второе устройство", 20));
    driver.element(".onboarding-qr img");

    for (const auto& [width, height] : {std::pair{1280, 800}, std::pair{800, 600}}) {
        const auto size = driver.set_window_size(width, height);
        // The layout is measured only after the page itself reports the new size.
        ASSERT_TRUE(driver.wait_until("return window.innerWidth <= " + std::to_string(width) +
                                      " && window.innerHeight <= " + std::to_string(height)))
            << size;
        const auto layout = driver.execute(R"(
            const page = document.querySelector('.onboarding-page');
            page.scrollTop = 0;
            const card = document.querySelector('.onboarding-card').getBoundingClientRect();
            const logo = document.querySelector('.onboarding-brand');
            return {cardHeight: card.height, cardTop: card.top, windowHeight: window.innerHeight,
                    logoTop: logo ? logo.getBoundingClientRect().top : -1};
        )");
        // Without a card taller than the window the checks below would prove nothing, so this one
        // is fatal.
        ASSERT_GT(layout["cardHeight"].get<double>(), layout["windowHeight"].get<double>())
            << width << "x" << height << " " << layout;
        // At scroll position 0 nothing higher can be reached, so a negative top is cut off: a
        // 900-pixel card centred in an 800-pixel window would start at -50. A missing logo reports
        // -1 and fails too.
        EXPECT_GE(layout["cardTop"].get<double>(), 0) << width << "x" << height << " " << layout;
        EXPECT_GE(layout["logoTop"].get<double>(), 0) << width << "x" << height << " " << layout;
    }
}

}  // namespace
}  // namespace lumora::testing
