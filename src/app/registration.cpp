/*
 * Passes one handler table through the identity, tray and window registrations, so that a single
 * call adds them all.
 */
#include "app/registration.hpp"

#include "app/identity_commands.hpp"
#include "app/tray.hpp"
#include "app/windows.hpp"

namespace lumora {

void register_app_commands(CommandHandlers& handlers) {
    register_identity_commands(handlers);
    register_tray_commands(handlers);
    register_window_commands(handlers);
}

}  // namespace lumora
