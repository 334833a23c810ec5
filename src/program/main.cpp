// The program: the core's start-up on the GTK desktop shell.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "app/run.hpp"
#include "app/tray.hpp"
#include "config/app_config.hpp"
#include "program/log_switch.hpp"
#include "program/production_services.hpp"
#include "shell/gtk_shell.hpp"
#include "shell/secret_clipboard_commands.hpp"
#include "shell/updater_commands.hpp"

// Reads the environment and arguments, prepares the launcher and services, then hands both to run,
// whose result is the exit code.
int main(int argc, char** argv) {
    // An unknown level is reported, but the program still starts.
    if (const char* wanted = std::getenv(lumora::log_switch_variable)) {
        if (auto level = lumora::log_level_named(wanted))
            lumora::send_log_to_stderr(*level);
        else
            std::cerr << lumora::log_switch_variable << ": no such level (debug, info, warn)\n";
    }
    lumora::ShellOptions options;
    lumora::TestSwitches test_switches;
    // Starts at 0 so the shell gets the full command line; the `i > 0` tests keep the program's
    // own name from counting as a switch.
    for (int i = 0; i < argc; ++i) {
        options.command_line.emplace_back(argv[i]);
        // Only a program started for WebKitWebDriver lets automation drive its windows.
        if (i > 0 && std::strcmp(argv[i], "--automation") == 0) {
            options.automation = true;
        }
        if (i > 0 && std::strcmp(argv[i], "--test-loopback-previews") == 0) {
            test_switches.loopback_link_previews = true;
        }
        if (i > 0 && std::strcmp(argv[i], "--test-desktop-capture") == 0) {
            test_switches.desktop_capture = true;
        }
    }
    // The test switches count only in a program driven by automation.
    if (!options.automation) {
        // Done after the loop, so the order of arguments does not matter: `--test-desktop-capture`
        // without `--automation` is reset to false.
        test_switches = {};
    }
    // build_shell copies `options`, so they must be complete by this point.
    lumora::Launcher launcher{
        .generate_context =
            [] { return std::make_shared<const lumora::AppConfig>(lumora::generate_context()); },
        .build_shell = [options](const std::shared_ptr<const lumora::AppConfiguration>& config)
            -> std::shared_ptr<lumora::Shell> {
            // The cast throws std::bad_cast unless the configuration is the AppConfig that
            // generate_context makes.
            return std::make_shared<lumora::GtkShell>(
                dynamic_cast<const lumora::AppConfig&>(*config), options);
        },
    };
    auto services = lumora::production_services(test_switches);
    // The tray and the shell's commands must be added before `services` is moved into run.
    services.hooks.build_tray = lumora::build_tray;
    lumora::register_updater_commands(services.commands);
    lumora::register_secret_clipboard_commands(services.commands);
    return lumora::run(launcher, std::move(services), std::cerr);
}
