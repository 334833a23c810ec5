/*
 * Takes a new user through creating an identity, then restarts the program and checks that the
 * same nickname and key come back without onboarding.
 */
#include <gtest/gtest.h>

#include "program_window.hpp"

namespace lumora::testing {
namespace {

TEST(Onboarding, ANewUserCreatesAnIdentityThatARestartRestores) {
    ProgramWindow window;
    ASSERT_TRUE(window.booted());
    auto& driver = window.driver();
    driver.element("input[placeholder='Ваш никнейм']");
    EXPECT_EQ(window.invoke("get_identity")["value"]["has_identity"], false);

    auto shown_key = window.create_identity("Медведь");
    ASSERT_FALSE(shown_key.empty());
    ASSERT_TRUE(window.shows_main_page());
    EXPECT_EQ(driver.text(driver.element(".own-nickname")), "Медведь");
    auto identity = window.invoke("get_identity");
    ASSERT_EQ(identity["ok"], true) << identity;
    EXPECT_EQ(identity["value"]["public_key"], shown_key);

    // The window object stays the same across the restart, so what the second start shows was kept
    // outside the closed process.
    driver.close_program();
    driver.start_program();
    ASSERT_TRUE(window.booted());
    // Straight to the main page: no onboarding for a device that holds an identity.
    ASSERT_TRUE(window.shows_main_page());
    EXPECT_EQ(driver.text(driver.element(".own-nickname")), "Медведь");
    // Compares the whole object, so an extra or missing field fails as well as a wrong one.
    EXPECT_EQ(window.invoke("get_identity")["value"],
              nlohmann::json(
                  {{"nickname", "Медведь"}, {"public_key", shown_key}, {"has_identity", true}}));
}

}  // namespace
}  // namespace lumora::testing
