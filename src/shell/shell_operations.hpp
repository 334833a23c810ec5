#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "config/app_config.hpp"
#include "shell/desktop_notifier.hpp"
#include "shell/shell_window.hpp"

namespace lumora {

// What the shell's built-in operations act on: always the calling window.
struct OperationContext {
    ShellWindow& window;
    const AppConfig& config;
    DesktopNotifier& notifier;
    std::function<void(int code)> exit;
    std::function<void()> restart;
    // The user chose a notification the page raised with this tag.
    std::function<void(const std::string& tag)> notification_chosen;
};

// Runs one granted built-in operation ("plugin:window|minimize") on the main loop
// and returns its answer. Throws lumora::Error with the rejection text; an
// operation this shell does not provide is refused as not allowed.
nlohmann::json run_shell_operation(const std::string& name, const nlohmann::json& args,
                                   OperationContext& context);

}  // namespace lumora
