#pragma once

namespace lumora {

class FrameHandlers;

// The meeting's broadcasts (raised hands, reactions, chat) as the event
// "org-meeting" {type, payload}; the payload's `from_pk` is the sender the
// service names, never what the sender wrote.
void register_meeting_broadcast_frames(FrameHandlers& frames);

}  // namespace lumora
