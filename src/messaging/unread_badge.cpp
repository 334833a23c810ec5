#include "messaging/unread_badge.hpp"

#include <string>

#include "app/shell.hpp"

namespace lumora {

void show_unread_count_on_tray(Shell& shell, std::uint32_t total_unread) {
    if (total_unread == 0) {
        shell.set_tray_icon(TrayIcon::plain);
        shell.set_tray_tooltip("Lumora Messenger");
    } else {
        shell.set_tray_icon(TrayIcon::badge);
        shell.set_tray_tooltip("Lumora — " + std::to_string(total_unread) + " непрочитанных");
    }
}

}  // namespace lumora
