#pragma once

// Where the keyboard's focus is in the program's page, and moving it by keys
// alone: the page is only read, never focused or clicked from a script.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "webdriver_client.hpp"

namespace lumora::testing {

// A script that tells whether the focused element `e` passes the test.
inline std::string focus_where(const std::string& test) {
    return "const e = document.activeElement; return !!e && e !== document.body && (" + test +
           ") === true";
}

// A test of the focused element `e`: its text or accessible name is `text`.
inline std::string named(const std::string& text) {
    const auto literal = nlohmann::json(text).dump();
    return "(e.textContent.trim() === " + literal +
           " || e.getAttribute('aria-label') === " + literal + ")";
}

// What holds the focus, for the failure messages: tag, classes and name.
inline std::string focused(WebDriverSession& driver) {
    return driver.execute(R"(
        const e = document.activeElement;
        if (!e || e === document.body) return 'the page body';
        const name = e.getAttribute('aria-label') ?? e.textContent.trim().slice(0, 40);
        return `${e.tagName.toLowerCase()}.${[...e.classList].join('.')} "${name}"`;
    )");
}

// Presses Tab (Shift+Tab backwards) until the focus passes the test, at most
// `stops` times; the stops passed are in the failure.
inline ::testing::AssertionResult tab_to(WebDriverSession& driver, const std::string& test,
                                         int stops = 40, bool backwards = false) {
    std::vector<std::string> passed;
    for (int stop = 0; stop < stops; ++stop) {
        driver.press(backwards ? std::vector<std::string>{keys::shift, keys::tab}
                               : std::vector<std::string>{keys::tab});
        if (driver.execute(focus_where(test)) == true)
            return ::testing::AssertionSuccess();
        passed.push_back(focused(driver));
    }
    return ::testing::AssertionFailure()
           << "no Tab stop where " << test << "; passed " << nlohmann::json(passed).dump();
}

// Presses the arrow key until the focus passes the test, at most `steps` times.
inline ::testing::AssertionResult arrow_to(WebDriverSession& driver, const std::string& test,
                                           const char* arrow, int steps = 12) {
    for (int step = 0; step < steps; ++step) {
        if (driver.execute(focus_where(test)) == true)
            return ::testing::AssertionSuccess();
        driver.press({arrow});
    }
    return ::testing::AssertionFailure()
           << "the arrows never reached " << test << "; the focus is on " << focused(driver);
}

inline ::testing::AssertionResult focus_becomes(WebDriverSession& driver, const std::string& test,
                                                double seconds = 5) {
    if (driver.wait_until(focus_where(test), seconds))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the focus is on " << focused(driver) << ", not where " << test;
}

}  // namespace lumora::testing
