#pragma once

namespace lumora {

// The page bridge answers the main frame alone. WebKit's reply signal names no
// frame, and a message handler is visible in every frame of its script world,
// an `about:blank` frame that the page creates included. So the handler lives in
// a script world of its own, which no page script can enter, and two scripts
// added to the main frame only open the one door to it:
// - the relay, in that world, forwards a call posted to the main frame's window
//   by the main frame itself (`event.source === window`) and answers it through
//   the call's own message port; a call another frame posts into it is answered
//   "bridge: only the main frame may call";
// - the door, in the page's world, gives the main frame the usual
//   `window.webkit.messageHandlers.lumora.postMessage({cmd, args})`, a promise
//   rejected with an Error carrying the native text, and
//   `window.webkit.messageHandlers.lumoraReady.postMessage(null)`, which the
//   relay hands to the window's handler of that name in the same world.
// A child frame has neither: its own `window.webkit` is undefined. A frame of the
// same origin can still script its parent's objects (the web's same-origin rule);
// the page's policy keeps foreign documents out of frames (frame-src 'none').
inline constexpr const char* bridge_world = "lumora-bridge";

// The two scripts, injected at document start into the top frame.
const char* bridge_relay_script();
const char* bridge_door_script();

}  // namespace lumora
