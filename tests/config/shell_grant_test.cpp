/*
 * Pins which shell operations a page may call, by the operation's name and the page's origin.
 * GrantTable asks ShellGrant directly, while Refusals goes through refusal_of(), which turns the
 * same decision into the text of a refusal or into no value when the call may go on. The flag
 * given to ShellGrant changes the answer for the developer tools, so the tables use false and a
 * separate test covers true.
 */
#include "config/shell_grant.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lumora {
namespace {

struct GrantCase {
    std::string operation;
    PageOrigin origin;
    bool allowed;
};

class GrantTable : public ::testing::TestWithParam<GrantCase> {};

// A new operation needs a row here whether it is granted or not, since the test sees only the
// names listed.
TEST_P(GrantTable, AllowsExactlyTheGrantedOperationsToApplicationPages) {
    const auto& c = GetParam();
    EXPECT_EQ(ShellGrant(false).allows(c.operation, c.origin), c.allowed) << c.operation;
}

constexpr auto app = PageOrigin::application;
constexpr auto foreign = PageOrigin::foreign;

// Names are compared whole and with case: Minimize is not minimize, and a plugin prefix with
// nothing after the bar grants nothing. Having toggle_maximize does not bring maximize or
// unmaximize with it.
INSTANTIATE_TEST_SUITE_P(
    Operations, GrantTable,
    ::testing::Values(
        // the title bar of every window
        GrantCase{"plugin:window|minimize", app, true},
        GrantCase{"plugin:window|toggle_maximize", app, true},
        GrantCase{"plugin:window|close", app, true},
        GrantCase{"plugin:window|start_dragging", app, true},
        GrantCase{"plugin:window|start_resize_dragging", app, true},
        GrantCase{"plugin:window|is_maximized", app, true},
        GrantCase{"plugin:event|listen", app, true}, GrantCase{"plugin:event|unlisten", app, true},
        GrantCase{"plugin:notification|notify", app, true},
        GrantCase{"plugin:notification|request_permission", app, true},
        GrantCase{"plugin:opener|open_url", app, true}, GrantCase{"plugin:app|version", app, true},
        GrantCase{"plugin:updater|download_and_install", app, true},
        GrantCase{"plugin:process|restart", app, true},
        // never granted
        GrantCase{"plugin:window|set_title", app, false},
        GrantCase{"plugin:window|set_size", app, false},
        GrantCase{"plugin:window|maximize", app, false},
        GrantCase{"plugin:window|unmaximize", app, false},
        GrantCase{"plugin:window|show", app, false}, GrantCase{"plugin:window|create", app, false},
        GrantCase{"plugin:webview|clear_all_browsing_data", app, false},
        GrantCase{"plugin:opener|open_path", app, false},
        GrantCase{"plugin:shell|spawn", app, false}, GrantCase{"plugin:shell|kill", app, false},
        GrantCase{"plugin:webview|toggle_devtools", app, false},
        GrantCase{"plugin:window|Minimize", app, false}, GrantCase{"plugin:window|", app, false},
        GrantCase{"", app, false},
        // a foreign page gets nothing, granted or not
        GrantCase{"plugin:window|minimize", foreign, false},
        GrantCase{"plugin:opener|open_url", foreign, false},
        GrantCase{"plugin:event|listen", foreign, false}));

// The flag widens the grant for application pages only; a foreign page is refused even with it
// set.
TEST(ShellGrant, TogglesDeveloperToolsOnlyInDevelopmentBuilds) {
    EXPECT_TRUE(ShellGrant(true).allows("plugin:webview|toggle_devtools", app));
    EXPECT_FALSE(ShellGrant(true).allows("plugin:webview|toggle_devtools", foreign));
    EXPECT_FALSE(ShellGrant(false).allows("plugin:webview|toggle_devtools", app));
}

// An empty refusal means that the call is let through, not that it will succeed.
struct RefusalCase {
    std::string name;
    PageOrigin origin;
    std::optional<std::string> refusal;
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, RefusesBeforeAnyHandlerRuns) {
    const auto& c = GetParam();
    EXPECT_EQ(refusal_of(ShellGrant(false), c.name, c.origin), c.refusal);
}

// The origin is judged before the operation: plugin:window|close is granted, yet a foreign page
// gets the message about the page. Names without a plugin prefix are not looked up in the grant,
// so from an application page even an unknown command passes this step. The texts are compared in
// full, down to the backticks.
INSTANTIATE_TEST_SUITE_P(
    Invocations, Refusals,
    ::testing::Values(
        RefusalCase{"get_identity", app, std::nullopt},
        RefusalCase{"no_such_command", app, std::nullopt},  // the dispatcher answers not-found
        RefusalCase{"plugin:window|close", app, std::nullopt},
        RefusalCase{"plugin:window|set_title", app,
                    "operation `plugin:window|set_title` is not allowed"},
        RefusalCase{"export_keys", foreign, "Command export_keys not allowed from this page"},
        RefusalCase{"plugin:window|close", foreign,
                    "Command plugin:window|close not allowed from this page"}));

}  // namespace
}  // namespace lumora
