#pragma once

namespace lumora {

class FrameHandlers;

// The peer's call signals, passed to the page. An invitation rings only from a
// stored, unblocked contact; an offer or an answer carries `verified`, whether
// its signature is good by the sender's key.
void register_call_signal_frames(FrameHandlers& frames);

}  // namespace lumora
