#include <gtest/gtest.h>

#include "program_window.hpp"

namespace lumora::testing {
namespace {

// The keys step with its transfer code is taller than the 1280×800 screen: scrolled
// to its top, the card shows its own top edge, logo first.
TEST(OnboardingLayout, ACardTallerThanTheWindowScrollsToItsTop) {
    ProgramWindow window;
    ASSERT_TRUE(window.booted());
    auto& driver = window.driver();
    driver.type(driver.element("input[placeholder='Ваш никнейм']"), "Медведь");
    driver.click(driver.button("Начать →"));
    driver.click(driver.button("🔲 QR для переноса на второе устройство", 20));
    driver.element(".onboarding-qr img");

    const auto layout = driver.execute(R"(
        const page = document.querySelector('.onboarding-page');
        page.scrollTop = 0;
        const card = document.querySelector('.onboarding-card').getBoundingClientRect();
        return {cardHeight: card.height, cardTop: card.top, windowHeight: window.innerHeight};
    )");
    ASSERT_GT(layout["cardHeight"].get<double>(), layout["windowHeight"].get<double>()) << layout;
    EXPECT_GE(layout["cardTop"].get<double>(), 0) << layout;
}

}  // namespace
}  // namespace lumora::testing
