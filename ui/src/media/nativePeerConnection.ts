// A peer connection on the program's native media engine, shaped like the part
// of RTCPeerConnection a call uses, for a web view without WebRTC. Each method is
// one native command and each handler one native event (docs/page-bridge.md);
// descriptions and candidates pass through in their standard forms.
import { invoke, listen, type CommandArgs, type Unlisten } from '../bridge/ipc';

export interface SessionDescriptionInit {
  type: 'offer' | 'answer';
  sdp: string;
}

export interface IceCandidateInit {
  candidate: string;
  sdpMid?: string | null;
  sdpMLineIndex?: number | null;
}

export interface NativeIceServer {
  urls: string | string[];
}

export type TrackKind = 'audio' | 'video';

export interface NativeTrack {
  trackId: string;
  kind: TrackKind;
}

// What a local video sends: the camera or the screen.
export type VideoSource = 'camera' | 'screen';

// A sent track; a picture comes with the address of the user's own view of it.
export interface NativeLocalTrack extends NativeTrack {
  source?: 'microphone' | VideoSource;
  streamUrl?: string;
}

// A remote track: audio plays natively; video is drawn from `streamUrl` (remoteVideo.ts).
export interface NativeRemoteTrack extends NativeTrack {
  streamUrl?: string;
}

export type NativeConnectionState = 'new' | 'connecting' | 'connected' | 'disconnected' | 'failed' | 'closed';

export interface MediaBridge {
  invoke<T>(cmd: string, args: CommandArgs): Promise<T>;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
}

const nativeBridge: MediaBridge = { invoke, listen };

// Whether this desktop session can share its screen, and why not ("wayland",
// "no-display").
export function probeScreen(bridge: MediaBridge = nativeBridge): Promise<{ available: boolean; reason?: string }> {
  return bridge.invoke('media_probe_screen', {});
}

// Which kinds of capture device the desktop has; probing opens none.
export function probeCaptureDevices(
  kinds: { audio: boolean; video: boolean },
  bridge: MediaBridge = nativeBridge,
): Promise<{ audio?: boolean; video?: boolean }> {
  return bridge.invoke('media_probe_capture', kinds);
}

// The user's own view of a device, held open with or without a link that sends it.
export interface NativePreview {
  previewId: string;
  streamUrl: string;
}

export function openPreview(source: VideoSource, bridge: MediaBridge = nativeBridge): Promise<NativePreview> {
  return bridge.invoke('media_open_preview', { source });
}

// Lets the device go; it closes unless a link still sends it.
export async function closePreview(previewId: string, bridge: MediaBridge = nativeBridge): Promise<void> {
  await bridge.invoke('media_close_preview', { previewId });
}

interface PeerEvent {
  peerId?: unknown;
}

export class NativePeerConnection {
  onicecandidate: ((event: { candidate: IceCandidateInit }) => void) | null = null;
  ontrack: ((event: { track: NativeRemoteTrack }) => void) | null = null;
  onconnectionstatechange: (() => void) | null = null;
  connectionState: NativeConnectionState = 'new';

  private readonly bridge: MediaBridge;
  private readonly peerId: Promise<string>;
  private readonly unlisteners: Promise<Unlisten>[] = [];
  private closed = false;

  constructor(config: { iceServers?: NativeIceServer[] } = {}, bridge: MediaBridge = nativeBridge) {
    this.bridge = bridge;
    this.peerId = bridge
      .invoke<{ peerId: string }>('media_create_peer', { iceServers: config.iceServers ?? [] })
      .then((answer) => answer.peerId);
    // Subscribed at once, so no event of the new connection is missed.
    this.subscribe('media-ice-candidate', (payload) => {
      const candidate = (payload as { candidate?: IceCandidateInit }).candidate;
      if (candidate) this.onicecandidate?.({ candidate });
    });
    this.subscribe('media-track', (payload) => {
      const { trackId, kind, streamUrl } = payload as NativeRemoteTrack;
      this.ontrack?.({ track: { trackId, kind, streamUrl } });
    });
    this.subscribe('media-connection-state', (payload) => {
      this.connectionState = (payload as { state: NativeConnectionState }).state;
      this.onconnectionstatechange?.();
    });
  }

  // getUserMedia and addTrack in one: capture starts natively.
  async addLocalTracks(kinds: { audio?: boolean; video?: boolean }): Promise<NativeLocalTrack[]> {
    const answer = await this.command<{ tracks: NativeLocalTrack[] }>('media_add_local_tracks', {
      audio: kinds.audio ?? false,
      video: kinds.video ?? false,
    });
    return answer.tracks;
  }

  // RTCRtpSender.replaceTrack for the video: the native side sends that source.
  async setVideoSource(source: VideoSource): Promise<NativeLocalTrack | undefined> {
    const answer = await this.command<{ track?: NativeLocalTrack }>('media_set_video_source', { source });
    return answer.track;
  }

  async setTrackEnabled(kind: TrackKind, enabled: boolean): Promise<void> {
    await this.command('media_set_track_enabled', { kind, enabled });
  }

  createOffer(): Promise<SessionDescriptionInit> {
    return this.command('media_create_offer', {});
  }

  createAnswer(): Promise<SessionDescriptionInit> {
    return this.command('media_create_answer', {});
  }

  async setLocalDescription(description: SessionDescriptionInit): Promise<void> {
    await this.command('media_set_local_description', { description });
  }

  async setRemoteDescription(description: SessionDescriptionInit): Promise<void> {
    await this.command('media_set_remote_description', { description });
  }

  async addIceCandidate(candidate: IceCandidateInit): Promise<void> {
    await this.command('media_add_ice_candidate', { candidate });
  }

  // Releases every device of the connection; later events are not delivered.
  async close(): Promise<void> {
    if (this.closed) return;
    this.closed = true;
    this.connectionState = 'closed';
    for (const unlisten of this.unlisteners) (await unlisten)();
    await this.command('media_close_peer', {});
  }

  private async command<T>(cmd: string, args: CommandArgs): Promise<T> {
    return this.bridge.invoke<T>(cmd, { ...args, peerId: await this.peerId });
  }

  private subscribe(event: string, handler: (payload: unknown) => void): void {
    this.unlisteners.push(
      this.bridge.listen(event, (payload) => {
        void this.peerId.then((peerId) => {
          if (!this.closed && (payload as PeerEvent).peerId === peerId) handler(payload);
        });
      }),
    );
  }
}

// Whether the web view has the standard engine; without it calls use this one.
export function hasStandardPeerConnection(): boolean {
  return typeof (globalThis as { RTCPeerConnection?: unknown }).RTCPeerConnection === 'function';
}
