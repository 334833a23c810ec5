/*
 * Puts a mocked settings portal on the session bus, starts the program and checks that its page is
 * dark at first and turns light after a change signal. SettingsPortal runs the mock as a child
 * process and talks to it through gdbus. It must be ready before the window is opened, so that the
 * program finds it when it starts. Both the media query and the data-theme attribute have to
 * agree.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "program_window.hpp"

extern char** environ;

namespace lumora::testing {
namespace {

// A stand-in settings portal on this session's bus that says the desktop
// prefers dark (python-dbusmock), ended with the object.
class SettingsPortal {
  public:
    SettingsPortal() {
        char* argv[] = {const_cast<char*>("/usr/bin/python3"),
                        const_cast<char*>("-m"),
                        const_cast<char*>("dbusmock"),
                        const_cast<char*>("--session"),
                        const_cast<char*>("org.freedesktop.portal.Desktop"),
                        const_cast<char*>("/org/freedesktop/portal/desktop"),
                        const_cast<char*>("org.freedesktop.portal.Settings"),
                        nullptr};
        // Returns before the mock has taken its bus name, hence the wait below; if the child fails
        // to start, that wait runs out and ready_ stays false.
        posix_spawn(&pid_, argv[0], nullptr, nullptr, argv, environ);
        // The && keeps AddMethod from being sent before the name is owned. The added Read answers
        // 1, dark, to whatever setting is asked for.
        ready_ =
            std::system("timeout 10 gdbus wait --session org.freedesktop.portal.Desktop") == 0 &&
            mock(
                "AddMethod org.freedesktop.portal.Settings Read ss v "
                "'ret = dbus.UInt32(1, variant_level=1)'");
    }
    ~SettingsPortal() {
        // A pid of -1 must not reach kill(), which would then signal every process this user may
        // signal. waitpid() reaps the child, so no zombie is left.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool ready() const { return ready_; }

    // The desktop switches to the scheme (1 dark, 2 light).
    bool change_to(int scheme) {
        // For scheme 2 the value becomes <<uint32 2>>, a variant within a variant. Only the signal
        // carries it: Read goes on answering 1.
        return mock(
            "EmitSignal org.freedesktop.portal.Settings SettingChanged ssv "
            "\"[<'org.freedesktop.appearance'>, <'color-scheme'>, <<uint32 " +
            std::to_string(scheme) + ">>]\"");
    }

  private:
    // The call is pasted into a shell command, so arguments with spaces or brackets must bring
    // their own quotes, as both callers do.
    static bool mock(const std::string& call) {
        return std::system(("gdbus call --session -d org.freedesktop.portal.Desktop -o "
                            "/org/freedesktop/portal/desktop -m org.freedesktop.DBus.Mock." +
                            call + " >/dev/null")
                               .c_str()) == 0;
    }

    pid_t pid_ = -1;
    bool ready_ = false;
};

TEST(ColorScheme, TheSystemThemeFollowsTheSettingsPortal) {
    SettingsPortal portal;
    ASSERT_TRUE(portal.ready());
    ProgramWindow window;
    ASSERT_TRUE(window.booted());
    auto& driver = window.driver();
    // The GTK theme of the virtual display is light: dark comes from the portal.
    EXPECT_TRUE(
        driver.wait_until("return matchMedia('(prefers-color-scheme: dark)').matches && "
                          "document.documentElement.getAttribute('data-theme') === 'dark'",
                          20));
    ASSERT_TRUE(portal.change_to(2));
    EXPECT_TRUE(
        driver.wait_until("return !matchMedia('(prefers-color-scheme: dark)').matches && "
                          "document.documentElement.getAttribute('data-theme') === 'light'",
                          20));
}

}  // namespace
}  // namespace lumora::testing
