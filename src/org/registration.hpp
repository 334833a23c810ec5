#pragma once

namespace lumora {

class CommandHandlers;
class FrameHandlers;

// Adds the organisation workspace's commands: its REST calls, the file upload and
// the WebSocket signals.
void register_org_commands(CommandHandlers& handlers);

// Adds the organisation workspace's frames: its chat, files, calendar, tasks
// and meetings, passed to the page.
void register_org_frames(FrameHandlers& frames);

}  // namespace lumora
