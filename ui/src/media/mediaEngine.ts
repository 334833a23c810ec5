// The one way the call and meeting views reach media: local capture and peer
// links (one peer connection each). The views never touch RTCPeerConnection or
// getUserMedia themselves, so another engine (a native one, where the web view
// has no WebRTC) can stand behind the same interface. docs/media-engine.md
// describes the contract an engine keeps.
import type { SessionDescription } from '../native/records';

// An ICE candidate in its standard JSON form, passed through signalling unread.
export type IceCandidateJson = Record<string, unknown>;

export interface IceServer {
  urls: string | string[];
}

// What a link reports; "failed" and "closed" are final.
export type PeerLinkState = 'new' | 'connecting' | 'connected' | 'disconnected' | 'failed' | 'closed';

export interface PeerLinkHandlers {
  // A local candidate to send to the peer at once.
  onLocalCandidate(candidate: IceCandidateJson): void;
  // The peer's first stream, once its first track arrives; later tracks join it.
  onRemoteStream(stream: MediaStream): void;
  onStateChange?(state: PeerLinkState): void;
}

// The operations of one link take effect one after another, in the order they
// were asked for, whatever the engine does underneath.
export interface PeerLink {
  // Every track of the stream is sent to the peer.
  addLocalStream(stream: MediaStream): void;
  // Creates the offer and makes it the local description.
  createOffer(): Promise<SessionDescription>;
  // Takes the peer's offer as the remote description and answers it (local
  // description). When an offer of this side is still outstanding, a polite
  // link rolls it back first; an impolite one keeps it, ignores the peer's
  // offer and answers null.
  acceptOffer(offer: SessionDescription, manners: { polite: boolean }): Promise<SessionDescription | null>;
  acceptAnswer(answer: SessionDescription): Promise<void>;
  // Candidates that arrive before the remote description wait for it here.
  addRemoteCandidate(candidate: IceCandidateJson): Promise<void>;
  // Puts the track in place of the outgoing video without renegotiating; a
  // link that sends no video is left as it is.
  replaceVideoTrack(track: MediaStreamTrack): Promise<void>;
  close(): void;
}

// What the user sees when the microphone or camera cannot be had.
export const CAPTURE_UNAVAILABLE_TEXT = 'Нет доступа к микрофону/камере';

// Why the screen cannot be shared in this desktop session.
export const SCREEN_UNAVAILABLE_TEXTS: Readonly<Record<string, string>> = {
  wayland: 'Показ экрана недоступен в сеансе Wayland',
  'no-display': 'Показ экрана недоступен: нет экрана X11',
};

export interface CaptureRequest {
  audio: boolean;
  video: boolean;
}

export interface MediaEngine {
  // The user's default devices; rejects when refused or missing.
  captureUserMedia(request: CaptureRequest): Promise<MediaStream>;
  // The screen, video only; rejects when refused.
  captureScreen(): Promise<MediaStream>;
  // Why this session cannot share its screen at all, for the share button; null
  // (or no such member) when it can or the engine asks the user.
  screenSharingUnavailable?(): Promise<string | null>;
  createPeerLink(iceServers: readonly IceServer[], handlers: PeerLinkHandlers): PeerLink;
}

// Stops every track of the stream, if there is one.
export function stopStream(stream: MediaStream | null | undefined): void {
  for (const track of stream?.getTracks() ?? []) track.stop();
}

// Switches the stream's tracks of one kind on or off; nothing is renegotiated.
export function setTracksEnabled(stream: MediaStream | null | undefined, kind: 'audio' | 'video', enabled: boolean): void {
  for (const track of stream?.getTracks() ?? []) if (track.kind === kind) track.enabled = enabled;
}
