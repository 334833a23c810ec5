// The media engine of the program's own native side (GStreamer's webrtcbin behind
// the page bridge), for a web view without RTCPeerConnection. Capture, encoding,
// the connection and audio playback stay native; the page holds stand-ins:
// a local stream whose tracks carry `enabled` and `stop()` to the native tracks,
// and a remote stream whose video is drawn from the native frames.
import type { SessionDescription } from '../native/records';
import {
  CAPTURE_UNAVAILABLE_TEXT,
  SCREEN_UNAVAILABLE_TEXTS,
  type CaptureRequest,
  type IceCandidateJson,
  type IceServer,
  type MediaEngine,
  type PeerLink,
  type PeerLinkHandlers,
} from './mediaEngine';
import {
  closePreview,
  NativePeerConnection,
  openPreview,
  probeCaptureDevices,
  type NativePreview,
  type IceCandidateInit,
  type MediaBridge,
  probeScreen,
  type NativeRemoteTrack,
  type NativeLocalTrack as SentTrack,
  type TrackKind,
  type VideoSource,
} from './nativePeerConnection';
import { drawPictures, drawRemoteVideo, showDrawnPicture, type VideoSurfaces } from './remoteVideo';

// A local track of the native engine: what the page switches and stops. The
// capture belongs to the native side, opened by the first link that sends it and
// closed with the last; a picture track draws the user's own view of it into a
// canvas whose track the views play, while a link reports it open. A camera
// track holds its device open for that view from the capture on, so the user
// sees it also with no link (alone in a meeting), until the track stops.
class NativeLocalTrack extends EventTarget {
  readonly id: string;
  readyState: 'live' | 'ended' = 'live';
  private on = true;
  private readonly links = new Set<NativePeerLink>();
  private readonly picture: { canvas: HTMLCanvasElement; track: MediaStreamTrack } | null;
  private stopDrawing: (() => void) | null = null;
  private streamUrl: string | null = null;

  constructor(
    readonly kind: TrackKind,
    readonly source: 'microphone' | VideoSource,
    private readonly surfaces: VideoSurfaces,
    private readonly preview: { held: NativePreview; bridge: MediaBridge | undefined } | null = null,
  ) {
    super();
    this.id = source === 'screen' ? 'screen-local' : `${kind}-local`;
    this.picture = kind === 'video' ? surfaces.newCanvas() : null;
    if (preview) this.showPictures(preview.held.streamUrl);
  }

  // The canvas's track: what a view of the user's own picture plays.
  get pictureTrack(): MediaStreamTrack | null {
    return this.picture?.track ?? null;
  }

  get pictureCanvas(): HTMLCanvasElement | null {
    return this.picture?.canvas ?? null;
  }

  get enabled(): boolean {
    return this.on;
  }

  // A picture switched off is black for the user too, as for the peers.
  set enabled(enabled: boolean) {
    if (enabled === this.on) return;
    this.on = enabled;
    for (const link of this.links) link.setTrackEnabled(this.kind, enabled);
    if (!this.picture) return;
    if (enabled && this.streamUrl) this.showPictures(this.streamUrl);
    else if (!enabled) this.blackOut(this.picture.canvas);
  }

  sentBy(link: NativePeerLink): void {
    this.links.add(link);
  }

  // A link reports the capture open at `streamUrl`: drawing starts over there,
  // since a capture closed and opened again serves a new run of pictures.
  showPictures(streamUrl: string): void {
    this.streamUrl = streamUrl;
    if (this.readyState === 'ended' || !this.picture || !this.on) return;
    this.stopDrawing?.();
    this.stopDrawing = drawPictures(this.surfaces, this.picture.canvas, streamUrl, () => {
      this.stopDrawing = null;
    });
  }

  private blackOut(canvas: HTMLCanvasElement): void {
    this.stopDrawing?.();
    this.stopDrawing = null;
    const context = canvas.getContext('2d');
    if (!context) return;
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
  }

  // The capture could not go on: the track ends by itself, as a track does
  // when the system stops it.
  end(): void {
    if (this.readyState === 'ended') return;
    this.stop();
    this.dispatchEvent(new Event('ended'));
  }

  stop(): void {
    if (this.readyState === 'ended') return;
    this.readyState = 'ended';
    this.links.clear();
    this.stopDrawing?.();
    this.stopDrawing = null;
    this.picture?.track.stop();
    if (this.preview) void closePreview(this.preview.held.previewId, this.preview.bridge).catch(() => {});
  }
}

// The page-side object a local stream of this engine is: a MediaStream (so the
// views may set it as srcObject) that plays the pictures' canvas tracks and whose
// track lists are the native tracks.
function streamOf(surfaces: VideoSurfaces, tracks: NativeLocalTrack[]): MediaStream {
  const stream = surfaces.newStream();
  for (const track of tracks) if (track.pictureTrack) stream.addTrack(track.pictureTrack);
  const canvas = tracks.find((track) => track.pictureCanvas)?.pictureCanvas;
  if (canvas) showDrawnPicture(stream, canvas);
  const ofKind = (kind: TrackKind) => () => tracks.filter((track) => track.kind === kind);
  Object.defineProperties(stream, {
    getTracks: { value: () => [...tracks] },
    getAudioTracks: { value: ofKind('audio') },
    getVideoTracks: { value: ofKind('video') },
  });
  return stream;
}

function localStream(
  surfaces: VideoSurfaces,
  request: CaptureRequest,
  camera: { held: NativePreview; bridge: MediaBridge | undefined } | null,
): MediaStream {
  const tracks: NativeLocalTrack[] = [];
  if (request.audio) tracks.push(new NativeLocalTrack('audio', 'microphone', surfaces));
  if (request.video) tracks.push(new NativeLocalTrack('video', 'camera', surfaces, camera));
  return streamOf(surfaces, tracks);
}

const nativeTracksOf = (stream: MediaStream) =>
  (stream.getTracks() as unknown[]).filter((track): track is NativeLocalTrack => track instanceof NativeLocalTrack);

const asNativeDescription = (description: SessionDescription) => ({
  type: description.type as 'offer' | 'answer',
  sdp: description.sdp,
});

// Whether the peer's description says it sends video: a video section that is
// not rejected (port 0, unless it is bundled: webrtcbin offers a bundled one so)
// and whose direction is not receive-only or inactive.
export function peerSendsVideo(sdp: string): boolean {
  return sdp
    .split(/\r?\nm=/)
    .slice(1)
    .some(
      (section) =>
        section.startsWith('video ') &&
        (!section.startsWith('video 0 ') || /\na=bundle-only\b/.test(section)) &&
        !/\na=(recvonly|inactive)\b/.test(section),
    );
}

class NativePeerLink implements PeerLink {
  private connection: NativePeerConnection;
  // The capture of the local tracks could not be opened: the offer or answer
  // that would follow fails with it, so no call goes out without media.
  private captureFailed = false;
  private localTracks: NativeLocalTrack[] = [];
  // The track whose source the link's video sends, once one was put in place.
  private videoTrack: NativeLocalTrack | null = null;
  private readonly waitingCandidates: IceCandidateJson[] = [];
  private hasRemoteDescription = false;
  private offerOutstanding = false;
  private remoteStream: MediaStream | null = null;
  private remoteStreamHandedOn = false;
  private peerSendsVideo = false;
  private readonly stopDrawing: Array<() => void> = [];
  private turn: Promise<unknown> = Promise.resolve();
  private closed = false;

  constructor(
    private readonly iceServers: readonly IceServer[],
    private readonly handlers: PeerLinkHandlers,
    private readonly bridge: MediaBridge | undefined,
    private readonly surfaces: VideoSurfaces,
  ) {
    this.connection = this.connect();
  }

  addLocalStream(stream: MediaStream): void {
    const tracks = nativeTracksOf(stream).filter((track) => track.readyState === 'live');
    for (const track of tracks) track.sentBy(this);
    if (!tracks.length) return;
    this.localTracks.push(...tracks);
    void this.inTurn(() => this.sendLocalTracks(this.connection)).catch(() => {
      this.captureFailed = true;
    });
  }

  setTrackEnabled(kind: TrackKind, enabled: boolean): void {
    if (this.closed) return;
    void this.inTurn(() => this.connection.setTrackEnabled(kind, enabled)).catch(() => {});
  }

  createOffer(): Promise<SessionDescription> {
    return this.inTurn(async () => {
      this.requireCapture();
      const offer = await this.connection.createOffer();
      await this.connection.setLocalDescription(offer);
      this.offerOutstanding = true;
      return offer;
    });
  }

  acceptOffer(offer: SessionDescription, { polite }: { polite: boolean }): Promise<SessionDescription | null> {
    return this.inTurn(async () => {
      this.requireCapture();
      if (this.offerOutstanding) {
        if (!polite) return null;
        await this.rollBack();
      }
      this.expectVideoFrom(offer);
      await this.connection.setRemoteDescription(asNativeDescription(offer));
      await this.remoteDescriptionSet();
      const answer = await this.connection.createAnswer();
      await this.connection.setLocalDescription(answer);
      return answer;
    });
  }

  acceptAnswer(answer: SessionDescription): Promise<void> {
    return this.inTurn(async () => {
      this.expectVideoFrom(answer);
      await this.connection.setRemoteDescription(asNativeDescription(answer));
      this.offerOutstanding = false;
      await this.remoteDescriptionSet();
    });
  }

  addRemoteCandidate(candidate: IceCandidateJson): Promise<void> {
    return this.inTurn(async () => {
      if (!this.hasRemoteDescription) this.waitingCandidates.push(candidate);
      else await this.connection.addIceCandidate(candidate as unknown as IceCandidateInit);
    });
  }

  // Only this engine's own picture tracks can be sent: the native side captures.
  replaceVideoTrack(track: MediaStreamTrack): Promise<void> {
    const replacement = track as unknown;
    if (!(replacement instanceof NativeLocalTrack) || replacement.kind !== 'video') return Promise.resolve();
    return this.inTurn(async () => {
      this.videoTrack = replacement;
      await this.sendVideoSource(this.connection).catch((error: unknown) => {
        // The link sends what it sent; a screen that cannot be had ends.
        if (replacement.source === 'screen') replacement.end();
        throw error;
      });
    });
  }

  close(): void {
    if (this.closed) return;
    this.closed = true;
    this.waitingCandidates.length = 0;
    for (const stop of this.stopDrawing.splice(0)) stop();
    void this.connection.close().catch(() => {});
  }

  private connect(): NativePeerConnection {
    const connection = new NativePeerConnection(
      { iceServers: this.iceServers.map((server) => ({ urls: server.urls })) },
      this.bridge,
    );
    connection.onicecandidate = ({ candidate }) => this.handlers.onLocalCandidate(candidate as unknown as IceCandidateJson);
    connection.ontrack = ({ track }) => this.takeRemoteTrack(track);
    connection.onconnectionstatechange = () => this.handlers.onStateChange?.(connection.connectionState);
    return connection;
  }

  private async sendLocalTracks(connection: NativePeerConnection): Promise<void> {
    const kinds = new Set(this.localTracks.map((track) => track.kind));
    const sent = await connection.addLocalTracks({ audio: kinds.has('audio'), video: kinds.has('video') });
    this.showPicturesOf(sent, this.localTracks);
    for (const track of this.localTracks) if (!track.enabled) await connection.setTrackEnabled(track.kind, false);
    if (this.videoTrack && this.videoTrack.source !== 'camera') await this.sendVideoSource(connection);
  }

  private async sendVideoSource(connection: NativePeerConnection): Promise<void> {
    if (!this.videoTrack) return;
    const sent = await connection.setVideoSource(this.videoTrack.source as VideoSource);
    if (sent) this.showPicturesOf([sent], [this.videoTrack]);
  }

  // Each sent picture is shown in the page's track of its source.
  private showPicturesOf(sent: SentTrack[], tracks: NativeLocalTrack[]): void {
    for (const { kind, source, streamUrl } of sent) {
      const track = tracks.find((candidate) => candidate.kind === kind && candidate.source === (source ?? 'camera'));
      if (track && streamUrl) track.showPictures(streamUrl);
    }
  }

  private requireCapture(): void {
    if (this.captureFailed) throw new Error(CAPTURE_UNAVAILABLE_TEXT);
  }

  // webrtcbin cannot roll an offer back: the polite side starts over on a
  // connection of its own that has made no offer, with the same tracks.
  private async rollBack(): Promise<void> {
    const old = this.connection;
    this.connection = this.connect();
    this.offerOutstanding = false;
    void old.close().catch(() => {});
    if (this.localTracks.length) await this.sendLocalTracks(this.connection);
  }

  // In arrival order; one that does not apply is dropped, as a late one would be.
  // Before the description is sent: the peer's tracks may be told before the
  // command's answer comes back.
  private expectVideoFrom(description: SessionDescription): void {
    this.peerSendsVideo = peerSendsVideo(description.sdp);
  }

  private async remoteDescriptionSet(): Promise<void> {
    this.hasRemoteDescription = true;
    for (const candidate of this.waitingCandidates.splice(0)) {
      await this.connection.addIceCandidate(candidate as unknown as IceCandidateInit).catch(() => {});
    }
  }

  // Audio plays natively; video is drawn into the stream the views play. The
  // stream is handed on with its video track in it when the peer sends video: a
  // web view's video element does not show a track added after it got the stream.
  private takeRemoteTrack(track: NativeRemoteTrack): void {
    if (this.closed) return;
    this.remoteStream ??= this.surfaces.newStream();
    const streamUrl = track.kind === 'video' ? track.streamUrl : undefined;
    if (streamUrl) {
      const drawn = drawRemoteVideo(this.surfaces, streamUrl);
      this.remoteStream.addTrack(drawn.track);
      showDrawnPicture(this.remoteStream, drawn.canvas);
      this.stopDrawing.push(drawn.stop);
    }
    if (this.remoteStreamHandedOn || (this.peerSendsVideo && !streamUrl)) return;
    this.remoteStreamHandedOn = true;
    this.handlers.onRemoteStream(this.remoteStream);
  }

  // Runs after every operation asked for before it, failed ones included.
  private inTurn<T>(operation: () => Promise<T>): Promise<T> {
    const result = this.turn.then(operation);
    this.turn = result.catch(() => {});
    return result;
  }
}

const screenUnavailableText = (reason: string | undefined) =>
  SCREEN_UNAVAILABLE_TEXTS[reason ?? ''] ?? SCREEN_UNAVAILABLE_TEXTS['no-display'];

export function nativeMediaEngine(surfaces: VideoSurfaces, bridge?: MediaBridge): MediaEngine {
  return {
    // The devices are probed now, when the user starts or accepts a call or
    // opens a meeting, and a missing kind rejects (a fallback to a test picture
    // or tone counts as missing outside automation). The camera opens now for
    // the user's own view (a camera that cannot be opened is none); each link
    // starts sending these kinds when it is given the stream.
    captureUserMedia: async (request) => {
      const found = await probeCaptureDevices({ audio: request.audio, video: request.video }, bridge);
      if ((request.audio && found?.audio !== true) || (request.video && found?.video !== true)) {
        throw new Error(CAPTURE_UNAVAILABLE_TEXT);
      }
      const held = request.video
        ? await openPreview('camera', bridge).catch(() => {
            throw new Error(CAPTURE_UNAVAILABLE_TEXT);
          })
        : null;
      return localStream(surfaces, request, held ? { held, bridge } : null);
    },
    // Nothing is opened yet: a link opens the screen when the track is put in
    // place of its video.
    captureScreen: async () => {
      const screen = await probeScreen(bridge);
      if (!screen.available) throw new Error(screenUnavailableText(screen.reason));
      return streamOf(surfaces, [new NativeLocalTrack('video', 'screen', surfaces)]);
    },
    screenSharingUnavailable: async () => {
      const screen = await probeScreen(bridge);
      return screen.available ? null : screenUnavailableText(screen.reason);
    },
    createPeerLink: (iceServers, handlers) => new NativePeerLink(iceServers, handlers, bridge, surfaces),
  };
}
