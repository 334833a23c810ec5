#include "channels/registration.hpp"

#include "channels/channel_commands.hpp"
#include "channels/link_preview.hpp"
#include "channels/store_commands.hpp"

namespace lumora {

void register_channels_commands(CommandHandlers& handlers, PreviewHosts preview_hosts) {
    register_channel_commands(handlers);
    register_store_commands(handlers);
    register_link_preview_command(handlers, preview_hosts);
}

}  // namespace lumora
