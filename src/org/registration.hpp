#pragma once

namespace lumora {

class FrameHandlers;

// Adds the organisation workspace's frames: its chat, files, calendar, tasks
// and meetings, passed to the page.
void register_org_frames(FrameHandlers& frames);

}  // namespace lumora
