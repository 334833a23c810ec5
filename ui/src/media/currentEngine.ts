// Which media engine this window has: the standard WebRTC one where the web
// view offers it, else one installed for the program (the native engine), else
// none.
import type { MediaEngine } from './mediaEngine';
import { nativeMediaEngine } from './nativeEngine';
import { hasStandardPeerConnection } from './nativePeerConnection';
import { pageSurfaces } from './remoteVideo';
import { webRtcEngine } from './webrtcEngine';

export const NO_ENGINE_TEXT = 'Звонки недоступны: движок без WebRTC';

let installed: MediaEngine | null = null;

// For an engine of the program's own, installed before any call starts.
export function installMediaEngine(engine: MediaEngine): void {
  installed = engine;
}

export function currentMediaEngine(): MediaEngine | null {
  if (installed) return installed;
  return hasStandardPeerConnection() && navigator.mediaDevices ? webRtcEngine : null;
}

// In the program's web view, which has no RTCPeerConnection, calls and meetings
// run on the native engine behind the page bridge.
export function installNativeEngineWhereNeeded(): void {
  if (!hasStandardPeerConnection() && window.webkit?.messageHandlers?.lumora) {
    installMediaEngine(nativeMediaEngine(pageSurfaces));
  }
}
