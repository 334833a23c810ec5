/*
 * Drives the program through its window against an in-process service, and checks the settings
 * page and the update dialog from both ends. Steps go in as clicks and typing; results are read
 * back from the page, from the program's own commands and from what the service recorded. The
 * service has to listen before the program starts, because the program connects to a port fixed at
 * build time. The settings tests share a fixture that signs a new user in, while the update test
 * builds its own setup.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "build_endpoints.hpp"
#include "devserver/dev_server.hpp"
#include "devserver/totp.hpp"
#include "program_window.hpp"
#include "support/minisign_test_key.hpp"
#include "support/temp_dir.hpp"

namespace lumora::testing {
namespace {

devserver::DevServerOptions on_the_build_port() {
    devserver::DevServerOptions options;
    options.port = build::devserver_port;  // the program is built to use it
    return options;
}

bool connected(ProgramWindow& window) {
    return window.driver().wait_until(
        "return document.querySelector('.sidebar-status-bar .connection')?.textContent === "
        "'Подключён'",
        20);
}

// The profile changes the program sent to the service.
std::vector<nlohmann::json> profile_changes(const devserver::DevServer& service) {
    // The changes come in journal order. The target is compared whole, and a matching body that is
    // not valid JSON throws out of the parse.
    std::vector<nlohmann::json> changes;
    for (const auto& entry : service.journal()) {
        if (entry.method == "PATCH" && entry.target == "/api/v1/users/me") {
            changes.push_back(nlohmann::json::parse(entry.body));
        }
    }
    return changes;
}

// A new user, signed in to the service, who opened the settings from the sidebar.
class SettingsWindow : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so each test can rely on a connected
    // user with the settings open.
    void SetUp() override {
        ASSERT_TRUE(window.booted());
        window.create_identity("Медведь");
        ASSERT_TRUE(window.shows_main_page());
        ASSERT_TRUE(connected(window));
        auto& driver = window.driver();
        driver.click(driver.element("header button[title='Настройки']"));
        ASSERT_TRUE(window.shows_text("Отображаемое имя"));
    }

    // Members are built in this order and destroyed in reverse: the service is there before the
    // window starts and outlives it, and the window needs the scratch path.
    devserver::DevServer service{on_the_build_port()};
    TempDir scratch;
    ProgramWindow window = ProgramWindow::in_own_session(scratch.path());
};

TEST_F(SettingsWindow, OpensFromTheSidebarSavesTheNicknameToTheServiceAndSwitchesTheTheme) {
    auto& driver = window.driver();
    auto name = driver.element("#settings-nickname");
    // The field must hold the stored nickname before it is edited, or a late fill could overwrite
    // the typed text.
    ASSERT_TRUE(driver.wait_until(
        "return document.querySelector('#settings-nickname').value === 'Медведь'"));
    // Selecting the old name lets the typing replace it instead of adding to it.
    driver.execute("document.querySelector('#settings-nickname').select(); return null;");
    driver.type(name, "Белый медведь");
    driver.click(driver.button("Сохранить"));
    ASSERT_TRUE(
        driver.wait_until("return [...document.querySelectorAll('.settings-save')]"
                          ".some(b => b.textContent === '✓ Сохранено')"));
    EXPECT_EQ(window.invoke("get_settings")["value"]["nickname"], "Белый медведь");
    // The profile change travels in a task of its own.
    bool reached = false;
    // Up to 100 looks with 100 ms between them give the change about ten seconds to arrive.
    for (int i = 0; i < 100 && !reached; ++i) {
        for (const auto& change : profile_changes(service)) {
            // A change without a nickname reads as "" and does not match; one match is enough,
            // whatever other changes hold.
            reached = reached || change.value("nickname", "") == "Белый медведь";
        }
        if (!reached) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    EXPECT_TRUE(reached);

    driver.click(driver.element(".settings-advanced-toggle"));
    driver.click(driver.button("Тёмная"));
    EXPECT_EQ(driver.execute("return document.documentElement.getAttribute('data-theme')"), "dark");
    driver.click(driver.button("Светлая"));
    EXPECT_EQ(driver.execute("return document.documentElement.getAttribute('data-theme')"),
              "light");

    capture_screen(window.screen(),
                   std::filesystem::path(LUMORA_ARTIFACT_DIR) / "settings-page.png");
    driver.click(driver.button("Назад"));
    EXPECT_TRUE(window.shows_main_page());
}

TEST_F(SettingsWindow, SetsUpTwoFactorAuthenticationAndListsTheSessionsWithoutTheirTokens) {
    auto& driver = window.driver();

    driver.click(driver.button("Настроить 2FA", 20));
    auto secret = driver.text(driver.element(".settings-totp-secret"));
    auto key = devserver::base32_decode(secret);
    // Stops before the key is dereferenced if the secret shown is not valid base32.
    ASSERT_TRUE(key) << secret;
    // The code depends on the time, so it is computed from the service's clock rather than the
    // test's.
    driver.type(driver.element(".settings-totp-code"), devserver::totp_code(*key, service.now()));
    driver.click(driver.button("Подтвердить"));
    EXPECT_TRUE(window.shows_text("✓ Двухфакторная аутентификация включена", 20));
    EXPECT_EQ(window.invoke("server_totp_status")["value"]["enabled"], true);
    EXPECT_FALSE(window.shows_text(secret, 1));  // the secret is gone with the set-up

    driver.click(driver.button("Показать сессии"));
    ASSERT_TRUE(window.shows_text("текущая", 20));
    // The markup, unlike the visible text, would also reveal a token kept in an attribute or a
    // hidden element.
    auto page = driver.execute("return document.documentElement.outerHTML").get<std::string>();
    auto sessions = window.invoke("server_list_sessions")["value"];
    // With no sessions the loop below would pass without checking anything.
    ASSERT_FALSE(sessions.empty());
    for (const auto& session : sessions) {
        EXPECT_EQ(page.find(session["token"].get<std::string>()), std::string::npos);
    }
    for (const auto& connection : service.connections()) {
        EXPECT_EQ(page.find(connection.token), std::string::npos);
    }
}

// Stands outside the fixture because the release and the bundle variable must be in place before
// the program starts.
TEST(UpdateWindow, AnUpdatePublishedOnTheServiceShowsTheDialog) {
    devserver::DevServer service(on_the_build_port());
    MinisignTestKey key;
    std::string bundle = "the next version";
    devserver::UpdateRelease release;
    release.version = "99.0.0";
    release.notes = "Белые медведи стали быстрее";
    release.pub_date = "2026-12-01T10:00:00Z";
    release.file = bundle;
    // Signed over the same bytes and version that the release carries.
    release.signature = key.sign(bundle, {.version = "99.0.0"});
    service.publish_update(release);

    TempDir scratch, bundle_folder;
    auto running = bundle_folder.path() / "Lumora.AppImage";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // program starts.
    std::ofstream(running) << "the running version";
    ::setenv("APPIMAGE", running.c_str(), 1);  // the program runs from this bundle
    // The start has to fall between setting and unsetting the variable: the program inherits it,
    // and later tests in this process do not.
    auto window = ProgramWindow::in_own_session(scratch.path());
    ::unsetenv("APPIMAGE");
    ASSERT_TRUE(window.booted());
    EXPECT_TRUE(window.shows_text("Доступно обновление", 20));
    EXPECT_TRUE(window.shows_text("Версия 99.0.0"));
    EXPECT_TRUE(window.shows_text("Белые медведи стали быстрее"));
    capture_screen(window.screen(), std::filesystem::path(LUMORA_ARTIFACT_DIR) / "update.png");
    window.driver().click(window.driver().button("Позже"));
    EXPECT_TRUE(
        window.driver().wait_until("return document.querySelector('.update-modal') === null"));
}

}  // namespace
}  // namespace lumora::testing
