// Which media engine this window has: the standard WebRTC one where the web
// view offers it, else none until another engine is installed.
import type { MediaEngine } from './mediaEngine';
import { webRtcEngine } from './webrtcEngine';

export const NO_ENGINE_TEXT = 'Звонки недоступны: движок без WebRTC';

let installed: MediaEngine | null = null;

// For an engine of the program's own, installed before any call starts.
export function installMediaEngine(engine: MediaEngine): void {
  installed = engine;
}

export function currentMediaEngine(): MediaEngine | null {
  if (installed) return installed;
  return typeof window.RTCPeerConnection === 'function' && navigator.mediaDevices ? webRtcEngine : null;
}
