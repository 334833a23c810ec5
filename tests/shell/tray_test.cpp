/*
 * Checks the tray menu, the tray icon and the badge against a recording shell. Most tests call
 * build_tray, then choose items, click the icon or update the badge, and read back the window
 * calls, scripts, events, tooltip or exit code that the shell recorded. Time for the delayed
 * settings item is the sleeper's and moves only when a test advances it, yet the work it wakes
 * finishes on its own, so its events are polled for in real time.
 */
#include "app/tray.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/app.hpp"
#include "app/windows.hpp"
#include "support/test_app.hpp"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using testing::RecordingShell;
using testing::TestApp;
using Strings = std::vector<std::string>;

testing::TestAppOptions with_tray_commands() {
    testing::TestAppOptions options;
    // Registers before the TestApp is built, because the app gets its commands from these options.
    register_tray_commands(options.commands);
    return options;
}

// Waits a few real seconds at most for the shell to have recorded `count` events.
std::vector<RecordingShell::Event> events_once_there(const RecordingShell& shell,
                                                     std::size_t count) {
    // 500 rounds of 10 ms make about 5 seconds. On running out of time it returns what is there,
    // so a caller must check the count before indexing.
    for (int i = 0; i < 500 && shell.events().size() < count; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    return shell.events();
}

TEST(TrayMenu, HasItsItemsInOrder) {
    TestApp test;
    build_tray(test.app);
    std::vector<std::pair<std::string, std::string>> items;
    // Separators are items with an empty id and label.
    for (const auto& item : test.shell->tray_menu()) {
        items.emplace_back(item.id, item.label);
    }
    EXPECT_EQ(items, (std::vector<std::pair<std::string, std::string>>{
                         {"open", "Открыть Lumora"},
                         {"", ""},
                         {"status_online", "🟢 В сети"},
                         {"status_away", "🟡 Отошёл"},
                         {"status_na", "🟣 Недоступен"},
                         {"status_dnd", "🔴 Не беспокоить"},
                         {"status_invis", "⚫ Невидимка"},
                         {"", ""},
                         {"settings", "⚙ Настройки"},
                         {"", ""},
                         {"quit", "✕ Выход"}}));
    EXPECT_EQ(test.shell->tray_icon(), TrayIcon::plain);
    EXPECT_EQ(test.shell->tray_tooltip(), "Lumora");
}

struct StatusCase {
    std::string item;
    std::string status;
};

// Runs one test for each status item, with the status word the page is expected to get.
class TrayStatusItems : public ::testing::TestWithParam<StatusCase> {};

TEST_P(TrayStatusItems, TellThePageOnceAndLeaveTheWindowHidden) {
    TestApp test;
    build_tray(test.app);
    test.shell->choose_tray_item(GetParam().item);
    const auto& status = GetParam().status;
    auto scripts = test.shell->scripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0].window, "main");
    // The guard in the script makes it do nothing on a page that has not defined __trayStatus.
    EXPECT_EQ(scripts[0].script, "window.__trayStatus && window.__trayStatus('" + status + "')");
    auto events = test.shell->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "tray-status-change");
    EXPECT_EQ(events[0].payload, status);
    // Neither shown nor focused: a status change must not bring up a hidden window.
    EXPECT_EQ(test.shell->window_calls(), Strings{});
    EXPECT_EQ(test.shell->window_visible("main"), false);
}

// The status is not always the item id without its prefix: status_invis stands for invisible.
INSTANTIATE_TEST_SUITE_P(Statuses, TrayStatusItems,
                         ::testing::Values(StatusCase{"status_online", "online"},
                                           StatusCase{"status_away", "away"},
                                           StatusCase{"status_na", "na"},
                                           StatusCase{"status_dnd", "dnd"},
                                           StatusCase{"status_invis", "invisible"}));

TEST(TrayMenu, SettingsShowsTheWindowAtOnceAndOpensTheSettings200MsLater) {
    TestApp test;
    build_tray(test.app);
    test.shell->choose_tray_item("settings");
    EXPECT_EQ(test.shell->window_calls(), (Strings{"show main", "focus main"}));
    // The wait must have begun before time is advanced, or the advance would pass before there is
    // anything to wake.
    ASSERT_TRUE(test.sleeper->wait_for_pending(1));
    EXPECT_EQ(test.sleeper->requested(), std::vector<Sleeper::Duration>{200ms});
    EXPECT_TRUE(test.shell->events().empty());
    test.sleeper->advance(200ms);
    // Advancing wakes the waiting task but does not wait for it to finish.
    auto events = events_once_there(*test.shell, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "navigate");
    EXPECT_EQ(events[0].payload, "settings");
    auto scripts = test.shell->scripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0].window, "main");
    EXPECT_EQ(scripts[0].script, "window.__trayNavigate && window.__trayNavigate('settings')");
}

// The wait before the settings open is a task of the app's runtime: an app closed
// meanwhile goes, and the task with it.
TEST(TrayMenu, AnAppClosedWhileTheSettingsWaitGoesAtOnce) {
    // A weak pointer watches the app without keeping it alive.
    std::weak_ptr<App> observed;
    {
        TestApp test;
        build_tray(test.app);
        test.shell->choose_tray_item("settings");
        ASSERT_TRUE(test.sleeper->wait_for_pending(1));
        observed = test.app;
    }
    // Fails if the waiting task, or anything else, still owned the app after TestApp was gone.
    EXPECT_TRUE(observed.expired());
}

TEST(TrayMenu, OpenQuitAndUnknownItems) {
    TestApp test;
    build_tray(test.app);
    // The unknown item comes first, while no window call or exit code from the other items can
    // hide an effect.
    test.shell->choose_tray_item("no_such_item");
    EXPECT_TRUE(test.shell->window_calls().empty());
    EXPECT_FALSE(test.shell->exit_code().has_value());
    test.shell->choose_tray_item("open");
    EXPECT_EQ(test.shell->window_calls(), (Strings{"show main", "focus main"}));
    test.shell->choose_tray_item("quit");
    EXPECT_EQ(test.shell->exit_code(), 0);
}

TEST(TrayIconClick, TogglesTheMainWindow) {
    TestApp test;
    build_tray(test.app);
    test.shell->click_tray_icon();  // hidden: shown and focused
    test.shell->click_tray_icon();  // visible: hidden
    EXPECT_EQ(test.shell->window_calls(), (Strings{"show main", "focus main", "hide main"}));
    EXPECT_EQ(test.shell->window_visible("main"), false);
}

TEST(MainWindow, FallsBackToAnyWindowAndCreatesNone) {
    // The main window is absent, so the one pop-out is shown in its place.
    TestApp pop_out_only({.windows = {"chat-3"}});
    show_main_window(*pop_out_only.app);
    EXPECT_EQ(pop_out_only.shell->window_calls(), (Strings{"show chat-3", "focus chat-3"}));
    TestApp none({.windows = {}});
    show_main_window(*none.app);
    EXPECT_TRUE(none.shell->window_calls().empty());
}

TEST(TrayBadge, ShowsTheUnreadCountAndGoesBackToPlain) {
    TestApp test;
    build_tray(test.app);
    update_tray_badge(*test.app, 1);
    EXPECT_EQ(test.shell->tray_icon(), TrayIcon::badge);
    EXPECT_EQ(test.shell->tray_tooltip(), "Lumora — 1 непрочитанных");
    // The largest 32-bit unsigned count must be printed whole; read as signed it would show as -1.
    update_tray_badge(*test.app, 4294967295u);
    EXPECT_EQ(test.shell->tray_tooltip(), "Lumora — 4294967295 непрочитанных");
    update_tray_badge(*test.app, 0);
    EXPECT_EQ(test.shell->tray_icon(), TrayIcon::plain);
    // The tooltip after a reset is Lumora Messenger, not the Lumora that build_tray sets.
    EXPECT_EQ(test.shell->tray_tooltip(), "Lumora Messenger");
}

struct UpdateBadgeCase {
    std::string version;
    std::string tooltip;
};

class UpdateBadge : public ::testing::TestWithParam<UpdateBadgeCase> {};

TEST_P(UpdateBadge, SetsTheTooltipAndTellsEveryWindow) {
    TestApp test(with_tray_commands());
    test.register_state();
    build_tray(test.app);
    auto answer = test.call("set_tray_update_badge", {{"version", GetParam().version}});
    EXPECT_TRUE(answer.resolved);
    EXPECT_EQ(answer.value, nullptr);
    EXPECT_EQ(test.shell->tray_tooltip(), GetParam().tooltip);
    // The update notice lives in the tooltip and the event; the icon stays plain.
    EXPECT_EQ(test.shell->tray_icon(), TrayIcon::plain);
    auto events = test.shell->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "update-available-tray");
    // The event carries the bare version, without the text or the v of the tooltip.
    EXPECT_EQ(events[0].payload, GetParam().version);
}

INSTANTIATE_TEST_SUITE_P(Versions, UpdateBadge,
                         ::testing::Values(UpdateBadgeCase{"2.25.0",
                                                           "⬆ Доступно обновление v2.25.0!"},
                                           UpdateBadgeCase{"", "⬆ Доступно обновление!"}));

TEST(UpdateBadge, RefusesAMissingVersion) {
    TestApp test(with_tray_commands());
    test.register_state();
    // With the key absent the call is rejected, and the answer's value holds the error text
    // instead of null.
    auto answer = test.call("set_tray_update_badge", nlohmann::json::object());
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(answer.value,
              "invalid args `version` for command `set_tray_update_badge`: command "
              "set_tray_update_badge missing required key version");
}

}  // namespace
}  // namespace lumora
