#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "devserver/dev_server.hpp"
#include "program_window.hpp"
#include "service_on_build_port.hpp"
#include "support/file_text.hpp"
#include "support/minisign_test_key.hpp"
#include "support/temp_dir.hpp"

namespace lumora::testing {
namespace {

namespace fs = std::filesystem;

// The pair whose public key the update test programs trust (CMakeLists.part.cmake).
MinisignTestKey signing_key() {
    return MinisignTestKey("lumora update test key, tests!!!",
                           {'L', 'u', 'm', 'T', 'e', 's', 't', '1'});
}

const fs::path bundles = LUMORA_APPIMAGE_FOLDER;

std::string bundle_name(const std::string& version) {
    return "Lumora-" + version + "-x86_64.AppImage";
}

std::string command_output(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) {
            output.append(buffer, got);
        }
        ::pclose(pipe);
    }
    return output;
}

// The inspector address WebKitWebDriver gave the program it started from
// `bundle`, which it keeps when it starts itself again.
std::optional<std::string> inspector_address(const fs::path& bundle) {
    const std::string bundle_variable = "APPIMAGE=" + bundle.string();
    std::error_code error;
    for (const auto& process : fs::directory_iterator("/proc", error)) {
        const auto environment = process_environment(process.path());
        if (std::find(environment.begin(), environment.end(), bundle_variable) != environment.end())
            if (auto address = inspector_address_in(environment))
                return address;
    }
    return std::nullopt;
}

// Whether the driver has lost the program it started (which ended or became
// another program) within `seconds`.
bool session_ended(WebDriverSession& driver, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        try {
            driver.execute("return 1");
        } catch (const DriverError& e) {
            if (e.code() == "invalid session id") {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

// The texts of the update dialog's buttons, as the page shows them.
constexpr const char* dialog_buttons =
    "return [...document.querySelectorAll('.update-modal button')].map(b => b.textContent)";

// A bundle copied where a user keeps it, started in a real window from there
// (the runtime extracts it where FUSE is missing), with the service on the
// build's port offering the next version.
class BundleInWindow : public ::testing::Test {
  protected:
    fs::path place(const fs::path& bundle) {
        auto placed = folder_.path() / "Applications" / "Lumora.AppImage";
        fs::create_directories(placed.parent_path());
        fs::copy_file(bundle, placed);
        fs::permissions(placed, fs::perms(0755));
        return placed;
    }

    void publish(const std::string& file, const std::string& signature) {
        service_.publish_update({.version = LUMORA_NEXT_VERSION,
                                 .notes = "",
                                 .pub_date = "2026-12-17T00:00:00Z",
                                 .file_name = bundle_name(LUMORA_NEXT_VERSION),
                                 .file = file,
                                 .signature = signature});
    }

    // Signed as a release is: its trusted comment names the file and the version.
    std::string signed_by_release_key(const std::string& file) {
        return signing_key().sign(
            file, {.file = bundle_name(LUMORA_NEXT_VERSION), .version = LUMORA_NEXT_VERSION});
    }

    ProgramWindow& start(const fs::path& bundle, DriverLaunch launch = {}) {
        window_ = std::make_unique<ProgramWindow>(bundle.string(), launch);
        EXPECT_TRUE(window_->booted()) << "the page did not boot";
        return *window_;
    }

    void offer_shown() {
        ASSERT_TRUE(window_->shows_text("Доступно обновление", 30));
        EXPECT_TRUE(window_->shows_text("Версия " LUMORA_NEXT_VERSION));
    }

    devserver::DevServer service_{service_on_build_port()};
    TempDir folder_;
    std::unique_ptr<ProgramWindow> window_;
};

TEST_F(BundleInWindow, ABuildWithoutAnUpdateKeyStartsAndSaysItInstallsNoUpdates) {
    publish("the next bundle", signed_by_release_key("the next bundle"));
    auto& window = start(place(bundles / bundle_name(LUMORA_VERSION)));
    EXPECT_EQ(window.invoke("plugin:app|version"),
              nlohmann::json({{"ok", true}, {"value", LUMORA_VERSION}}));

    // The desktop finds the window's entry by its class.
    std::smatch match;
    auto entry = read_file(LUMORA_DESKTOP_ENTRY);
    ASSERT_TRUE(std::regex_search(entry, match, std::regex("StartupWMClass=(\\S+)")));
    auto windows = command_output("xwininfo -root -tree");
    EXPECT_NE(windows.find("\" \"" + match[1].str() + "\")"), std::string::npos)
        << "no window of class " << match[1] << " in\n"
        << windows;

    offer_shown();
    EXPECT_TRUE(window.shows_text("Эта сборка не устанавливает обновления."));
    EXPECT_EQ(window.driver().execute(dialog_buttons), nlohmann::json({"Позже"}));
}

TEST_F(BundleInWindow, InstallsTheSignedNextVersionAndRestartsIntoIt) {
    const auto next = read_file(bundles / "keyed" / bundle_name(LUMORA_NEXT_VERSION));
    ASSERT_FALSE(next.empty());
    publish(next, signed_by_release_key(next));
    auto bundle = place(bundles / "keyed" / bundle_name(LUMORA_VERSION));
    auto& window = start(bundle);
    auto address = inspector_address(bundle);
    ASSERT_TRUE(address) << "no program runs from " << bundle;
    offer_shown();
    auto& driver = window.driver();
    EXPECT_EQ(driver.execute(dialog_buttons), nlohmann::json({"Позже", "Установить"}));
    driver.click(driver.button("Установить"));

    // The bundle is replaced, then the program starts again from it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (read_file(bundle) != next && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_EQ(read_file(bundle), next) << "the bundle was not replaced";
    EXPECT_EQ(fs::status(bundle).permissions(), fs::perms(0755));
    // The program that ran has become the new bundle's: the driver lost it, and
    // the one answering at its address says it is the next version.
    ASSERT_TRUE(session_ended(driver, 60)) << "the program did not restart";
    auto restarted = ProgramWindow::attach(*address);
    ASSERT_TRUE(restarted);
    // WebKit leaves out a patch number of 0.
    EXPECT_EQ(restarted->driver().capabilities().value("browserVersion", "") + ".0",
              LUMORA_NEXT_VERSION);
    ASSERT_TRUE(restarted->booted());
    EXPECT_EQ(restarted->invoke("plugin:app|version"),
              nlohmann::json({{"ok", true}, {"value", LUMORA_NEXT_VERSION}}));
}

TEST_F(BundleInWindow, AFileWhoseSignatureFailsIsRefusedAndTheBundleKept) {
    const auto next = read_file(bundles / "keyed" / bundle_name(LUMORA_NEXT_VERSION));
    publish(next, signed_by_release_key(next + "changed after signing"));
    auto bundle = place(bundles / "keyed" / bundle_name(LUMORA_VERSION));
    const auto running = read_file(bundle);
    auto& window = start(bundle);
    offer_shown();
    window.driver().click(window.driver().button("Установить"));
    EXPECT_TRUE(window.shows_text("Ошибка обновления", 60));
    EXPECT_EQ(read_file(bundle), running);
    // Still the running version, still answering.
    EXPECT_EQ(window.invoke("plugin:app|version"),
              nlohmann::json({{"ok", true}, {"value", LUMORA_VERSION}}));
    EXPECT_EQ(window.driver().execute(dialog_buttons), nlohmann::json({"Позже", "Установить"}));
}

TEST_F(BundleInWindow, ABundleInAFolderTheUserCannotWriteGoesToTheUsersOwnFolder) {
    const auto next = read_file(bundles / "keyed" / bundle_name(LUMORA_NEXT_VERSION));
    publish(next, signed_by_release_key(next));
    auto bundle = place(bundles / "keyed" / bundle_name(LUMORA_VERSION));
    const auto running = read_file(bundle);
    fs::permissions(bundle.parent_path(), fs::perms(0555));
    // Root writes into any folder: the program runs without that power, as a user does.
    auto& window =
        start(bundle, {.wrapper = {"setpriv", "--inh-caps=-dac_override,-dac_read_search",
                                   "--bounding-set=-dac_override,-dac_read_search", "--"},
                       .environment = {},
                       .target = std::nullopt});
    offer_shown();
    window.driver().click(window.driver().button("Установить"));
    const fs::path saved = fs::path(std::getenv("HOME")) / ".local/bin/Lumora.AppImage";
    EXPECT_TRUE(window.shows_text("Обновление установлено", 60));
    EXPECT_TRUE(
        window.shows_text("Сохранено в " + saved.string() + ". Запустите приложение оттуда."));
    EXPECT_EQ(read_file(saved), next);
    EXPECT_EQ(fs::status(saved).permissions(), fs::perms(0755));
    EXPECT_EQ(read_file(bundle), running);
    fs::permissions(bundle.parent_path(), fs::perms(0755));
    fs::remove(saved);
}

}  // namespace
}  // namespace lumora::testing
