#pragma once

namespace lumora {

class FrameHandlers;

// The peer's call signals, passed to the page. An invitation rings only from a
// stored, unblocked contact. An offer or an answer carries `verdict`, the
// native side's verdict on its description:
// - "verified": signed by the relaying sender for the user, within the
//   signature window, with a call id not seen before (an answer's names an
//   offer the user sent to that peer); the sender is remembered as signing;
// - "unsigned": no signature, from a key never seen signing (an older client);
// - "refused": anything else, an unsigned description from a key that once
//   signed included. The page ends such a call with a hang-up.
void register_call_signal_frames(FrameHandlers& frames);

}  // namespace lumora
