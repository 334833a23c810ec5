#pragma once

namespace lumora {

class CommandHandlers;

// What calls capture in a program driven by automation: generated test signals
// (a tone, a moving picture), or the desktop's own devices as outside
// automation, for a test of a desktop that has none.
enum class AutomationCapture { test_sources, desktop_devices };

// Adds the native media engine's commands: the page's peer connections, their
// local tracks, descriptions and candidates, and the user's own view.
void register_media_commands(CommandHandlers& handlers,
                             AutomationCapture under_automation = AutomationCapture::test_sources);

}  // namespace lumora
