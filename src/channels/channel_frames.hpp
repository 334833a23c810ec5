#pragma once

namespace lumora {

class FrameHandlers;

// Adds the frames of public channels: a post the owner published, read as a
// channel post, and a channel's subscriber count, read as a count; each goes to
// the page, and a frame that reads as neither is dropped.
void register_channel_frames(FrameHandlers& frames);

}  // namespace lumora
