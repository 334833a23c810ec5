/*
 * Assembles the services for a real run; the switches affect only the command handlers.
 */
#include "program/production_services.hpp"

#include "app/secret_service_key_ring.hpp"
#include "messaging/outbox_worker.hpp"
#include "server/session_commands.hpp"

namespace lumora {

AppServices production_services(const TestSwitches& switches) {
    AppServices services;
    services.key_ring = std::make_shared<SecretServiceKeyRing>();
    services.sleeper = std::make_shared<SystemSleeper>();
    services.environment = std::make_shared<ProcessEnvironment>();
    services.commands = all_command_handlers(switches);
    services.frames = all_frame_handlers();
    install_session_hooks(services.hooks);
    // Set after install_session_hooks, so this assignment decides the outbox worker whatever that
    // call put in the hooks.
    services.hooks.outbox_worker = outbox_worker;
    return services;
}

}  // namespace lumora
