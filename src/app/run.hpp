#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "app/app.hpp"

namespace lumora {

// What the desktop side gives run: its configuration and its shell.
struct Launcher {
    // Builds the application configuration; run calls it once, on a thread of
    // its own with an 8 MiB stack, and waits for it.
    std::function<std::shared_ptr<const AppConfiguration>()> generate_context;
    // Builds the desktop shell on that configuration, with its platform plugins
    // (notifications, opening URLs, the updater, process exit and restart).
    std::function<std::shared_ptr<Shell>(const std::shared_ptr<const AppConfiguration>&)>
        build_shell;
};

inline constexpr int startup_failure_status = 101;

// What the start-up failure dialog says of a failed setup (no key, a wrong key, a
// database that cannot be opened): the failure and that nothing was changed.
std::string startup_failure_text(const std::string& failure);

// Builds the configuration, the shell and the App, and runs the event loop with
// setup_app as its setup step and the dispatcher as its command handler. Returns
// the exit status: 0 when the loop ends, startup_failure_status after writing the
// failure to `diagnostics`; a failed setup is also shown in the shell's start-up
// failure dialog. `services` comes without shell and configuration:
// run fills them in.
int run(const Launcher& launcher, AppServices services, std::ostream& diagnostics);

}  // namespace lumora
