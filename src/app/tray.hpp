#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/command_handlers.hpp"
#include "app/shell.hpp"

namespace lumora {

class App;

// The tray menu of "main-tray", in its order; separators have no id.
std::vector<TrayMenuItem> tray_menu();

// Builds the tray: the menu with its handler, the plain icon and the tooltip
// "Lumora". The setup step's tray hook.
void build_tray(const std::shared_ptr<App>& app);

// The action of one chosen menu item; an unknown id does nothing.
void handle_tray_menu(const std::shared_ptr<App>& app, const std::string& item_id);

// A left click on the tray icon, where the desktop reports one: hides "main"
// when it is visible, shows it otherwise.
void handle_tray_left_click(const std::shared_ptr<App>& app);

// The settings item's short task on the runtime: 200 ms after the main window was
// shown, the page is told to open its settings. A task still waiting when the app
// closes is dropped with the runtime.
boost::asio::awaitable<void> open_settings_from_tray(std::shared_ptr<App> app);

// The unread badge: the badge icon and a count in the tooltip, or the plain icon.
void update_tray_badge(App& app, std::uint32_t unread);

// Runs the script in the page of "main"; nothing when it is missing.
void eval_in_main_window(App& app, const std::string& script);

// set_tray_update_badge.
void register_tray_commands(CommandHandlers& handlers);

}  // namespace lumora
