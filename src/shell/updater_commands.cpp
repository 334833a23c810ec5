#include "shell/updater_commands.hpp"

#include "app/app.hpp"
#include "app/command_handlers.hpp"
#include "common/error.hpp"

namespace lumora {

void register_updater_commands(CommandHandlers& handlers) {
    // Only the file the shell's updater downloaded and verified is ever installed.
    handlers.add_sync(
        "fix_update_permissions", [](const std::shared_ptr<App>& app, const CommandArgs&) {
            auto home = app->environment().variable("HOME");
            if (!home || home->empty() || home->front() != '/') {
                throw Error("environment variable not found");
            }
            return nlohmann::ordered_json(app->shell().install_downloaded_update(*home));
        });
}

}  // namespace lumora
