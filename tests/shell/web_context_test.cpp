/*
 * Sets the shell's memory pressure settings beside a freshly made WebKit object and compares them
 * getter by getter, so the expected limits follow the installed WebKit and are not written down
 * here as numbers.
 */
#include "shell/web_context.hpp"

#include <gtest/gtest.h>

namespace lumora {
namespace {

TEST(WebMemoryPressure, OnlyThePollIsLongerThanWebKitsOwn) {
    const MemoryPressureSettingsPtr defaults(webkit_memory_pressure_settings_new());
    const MemoryPressureSettingsPtr settings = web_memory_pressure_settings();
    EXPECT_EQ(webkit_memory_pressure_settings_get_poll_interval(settings.get()), 300);
    // Guards the premise of the line above: if WebKit's default reached 300 too, that check would
    // still hold, but the shell's poll would no longer be the longer one.
    EXPECT_LT(webkit_memory_pressure_settings_get_poll_interval(defaults.get()), 300);
    // The limits at which a process relieves its memory stay WebKit's.
    EXPECT_EQ(webkit_memory_pressure_settings_get_memory_limit(settings.get()),
              webkit_memory_pressure_settings_get_memory_limit(defaults.get()));
    EXPECT_EQ(webkit_memory_pressure_settings_get_conservative_threshold(settings.get()),
              webkit_memory_pressure_settings_get_conservative_threshold(defaults.get()));
    EXPECT_EQ(webkit_memory_pressure_settings_get_strict_threshold(settings.get()),
              webkit_memory_pressure_settings_get_strict_threshold(defaults.get()));
    EXPECT_EQ(webkit_memory_pressure_settings_get_kill_threshold(settings.get()),
              webkit_memory_pressure_settings_get_kill_threshold(defaults.get()));
}

}  // namespace
}  // namespace lumora
