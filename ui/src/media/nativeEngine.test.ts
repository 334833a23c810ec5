import { describe, expect, it, vi } from 'vitest';
import { deferred, installFakeBridge, settle } from '../test/fakeBridge';
import type { PeerLinkHandlers } from './mediaEngine';
import { setTracksEnabled, stopStream } from './mediaEngine';
import { nativeMediaEngine, peerSendsVideo } from './nativeEngine';
import { drawnPictureOf, type VideoSurfaces } from './remoteVideo';

const offer = { type: 'offer', sdp: 'v=0 offer' };
const answer = { type: 'answer', sdp: 'v=0 answer' };
const candidate = { candidate: 'candidate:1 1 UDP 1 10.0.0.1 9 typ host', sdpMid: '0', sdpMLineIndex: 0 };

// Streams, canvases and images the test can look into (jsdom has none that draw).
function fakeSurfaces() {
  const images: Array<{
    src: string;
    naturalWidth: number;
    naturalHeight: number;
    onload: (() => void) | null;
    onerror: (() => void) | null;
    removeAttribute: (name: string) => void;
  }> = [];
  const drawn: unknown[] = [];
  // What each stream plays, whatever its track lists say.
  const played: unknown[][] = [];
  const canvases: Array<{ width: number; height: number }> = [];
  const videoTracks: Array<{ kind: string; stop: ReturnType<typeof vi.fn> }> = [];
  const surfaces: VideoSurfaces = {
    newStream: () => {
      const tracks: unknown[] = [];
      played.push(tracks);
      return { getTracks: () => tracks, addTrack: (track: unknown) => tracks.push(track) } as unknown as MediaStream;
    },
    newCanvas: () => {
      const canvas = {
        width: 300,
        height: 150,
        getContext: () => ({
          drawImage: (image: unknown) => drawn.push(image),
          fillRect: (...area: number[]) => drawn.push(`black ${area.join(' ')}`),
        }),
      };
      const track = { kind: 'video', stop: vi.fn() };
      canvases.push(canvas);
      videoTracks.push(track);
      return { canvas: canvas as unknown as HTMLCanvasElement, track: track as unknown as MediaStreamTrack };
    },
    newImage: () => {
      const image = {
        src: '',
        naturalWidth: 0,
        naturalHeight: 0,
        onload: null,
        onerror: null,
        removeAttribute(name: string) {
          if (name === 'src') this.src = '';
        },
      };
      images.push(image);
      return image as unknown as HTMLImageElement;
    },
  };
  return { surfaces, images, drawn, canvases, videoTracks, played };
}

const ownUrl = (source: string) => `lumora://localhost/media/local/${source}`;

function nativeSide() {
  let peers = 0;
  return installFakeBridge()
    .answer('media_probe_capture', { audio: true, video: true })
    .answer('media_create_peer', () => ({ peerId: `p${++peers}` }))
    .answer('media_add_local_tracks', (args: Record<string, unknown>) => ({
      tracks: ['audio', 'video']
        .filter((kind) => args[kind])
        .map((kind) =>
          kind === 'audio'
            ? { trackId: 'audio-local', kind, source: 'microphone' }
            : { trackId: 'video-local', kind, source: 'camera', streamUrl: ownUrl('camera') },
        ),
    }))
    .answer('media_set_video_source', (args: Record<string, unknown>) => ({
      track: { trackId: 'video-local', kind: 'video', source: args.source, streamUrl: ownUrl(args.source as string) },
    }))
    .answer('media_open_preview', (args: Record<string, unknown>) => ({
      previewId: `view-${args.source as string}`,
      streamUrl: ownUrl(args.source as string),
    }))
    .answer('media_close_preview', {})
    .answer('media_probe_screen', { available: true })
    .answer('media_set_track_enabled', {})
    .answer('media_create_offer', offer)
    .answer('media_create_answer', answer)
    .answer('media_set_local_description', {})
    .answer('media_set_remote_description', {})
    .answer('media_add_ice_candidate', {})
    .answer('media_close_peer', {});
}

const handlers = (): PeerLinkHandlers & { streams: MediaStream[]; candidates: unknown[]; states: string[] } => {
  const seen = { streams: [] as MediaStream[], candidates: [] as unknown[], states: [] as string[] };
  return {
    ...seen,
    onLocalCandidate: (c) => seen.candidates.push(c),
    onRemoteStream: (s) => seen.streams.push(s),
    onStateChange: (s) => seen.states.push(s),
  };
};

describe('the native media engine', () => {
  it('opens only the camera for the user’s own view before a link is given the stream, and carries a call through in order', async () => {
    const bridge = nativeSide();
    const engine = nativeMediaEngine(fakeSurfaces().surfaces);
    const stream = await engine.captureUserMedia({ audio: true, video: true });
    // The devices are probed and the camera held for the user's own view; nothing is sent.
    expect(bridge.calls).toEqual([
      { cmd: 'media_probe_capture', args: { audio: true, video: true } },
      { cmd: 'media_open_preview', args: { source: 'camera' } },
    ]);
    expect(stream.getTracks().map((track) => track.kind)).toEqual(['audio', 'video']);

    const link = engine.createPeerLink([{ urls: 'stun:stun.example.org:3478' }], handlers());
    link.addLocalStream(stream);
    const early = link.addRemoteCandidate(candidate);
    expect(await link.createOffer()).toEqual(offer);
    await early;
    expect(bridge.callsOf('media_add_ice_candidate')).toEqual([]);
    // What the service relays carries a signature; the native side gets the description.
    await link.acceptAnswer({ ...answer, signature: 'c2ln' } as never);
    await link.addRemoteCandidate({ ...candidate, sdpMid: '1' });
    link.close();
    await settle();

    expect(bridge.calls.map((call) => call.cmd)).toEqual([
      'media_probe_capture',
      'media_open_preview',
      'media_create_peer',
      'media_add_local_tracks',
      'media_create_offer',
      'media_set_local_description',
      'media_set_remote_description',
      'media_add_ice_candidate',
      'media_add_ice_candidate',
      'media_close_peer',
    ]);
    expect(bridge.callsOf('media_create_peer')).toEqual([{ iceServers: [{ urls: 'stun:stun.example.org:3478' }] }]);
    expect(bridge.callsOf('media_add_local_tracks')).toEqual([{ audio: true, video: true, peerId: 'p1' }]);
    expect(bridge.callsOf('media_set_remote_description')).toEqual([{ description: answer, peerId: 'p1' }]);
    expect(bridge.callsOf('media_add_ice_candidate').map((args) => args.candidate)).toEqual([
      candidate,
      { ...candidate, sdpMid: '1' },
    ]);
  });

  it('rejects a capture whose devices are missing, and fails the offer and answer when a device cannot be opened', async () => {
    const cases: Array<[{ audio: boolean; video: boolean }, { audio: boolean; video: boolean }, boolean]> = [
      [{ audio: true, video: true }, { audio: true, video: false }, false],
      [{ audio: true, video: false }, { audio: false, video: true }, false],
      [{ audio: true, video: false }, { audio: true, video: false }, true],
    ];
    for (const [request, found, resolves] of cases) {
      nativeSide().answer('media_probe_capture', found);
      const capture = nativeMediaEngine(fakeSurfaces().surfaces).captureUserMedia(request);
      if (resolves) await expect(capture).resolves.toBeTruthy();
      else await expect(capture).rejects.toThrow('Нет доступа к микрофону/камере');
    }
    // A camera the desktop lists but that cannot be opened is no camera.
    nativeSide().fail('media_open_preview', 'media: the camera could not be opened');
    await expect(nativeMediaEngine(fakeSurfaces().surfaces).captureUserMedia({ audio: true, video: true })).rejects.toThrow(
      'Нет доступа к микрофону/камере',
    );

    const bridge = nativeSide().fail('media_add_local_tracks', 'media: no GStreamer element autovideosrc');
    const engine = nativeMediaEngine(fakeSurfaces().surfaces);
    const stream = await engine.captureUserMedia({ audio: true, video: true });
    const caller = engine.createPeerLink([], handlers());
    caller.addLocalStream(stream);
    await expect(caller.createOffer()).rejects.toThrow('Нет доступа к микрофону/камере');
    const callee = engine.createPeerLink([], handlers());
    callee.addLocalStream(stream);
    await expect(callee.acceptOffer(offer, { polite: true })).rejects.toThrow('Нет доступа к микрофону/камере');
    expect(bridge.callsOf('media_create_offer')).toEqual([]);
    expect(bridge.callsOf('media_create_answer')).toEqual([]);
  });

  it('switches a track on every link that sends it, and a link given a switched-off track starts it off', async () => {
    const bridge = nativeSide();
    const engine = nativeMediaEngine(fakeSurfaces().surfaces);
    const stream = await engine.captureUserMedia({ audio: true, video: false });
    engine.createPeerLink([], handlers()).addLocalStream(stream);
    engine.createPeerLink([], handlers()).addLocalStream(stream);
    await settle(30);
    // A voice capture holds no camera.
    expect(bridge.callsOf('media_open_preview')).toEqual([]);
    setTracksEnabled(stream, 'audio', false);
    setTracksEnabled(stream, 'audio', false);
    await settle(30);
    expect(bridge.callsOf('media_set_track_enabled')).toEqual([
      { kind: 'audio', enabled: false, peerId: 'p1' },
      { kind: 'audio', enabled: false, peerId: 'p2' },
    ]);

    engine.createPeerLink([], handlers()).addLocalStream(stream);
    await settle(30);
    expect(bridge.callsOf('media_set_track_enabled').at(-1)).toEqual({ kind: 'audio', enabled: false, peerId: 'p3' });
    // A stopped stream is sent by no new link.
    stopStream(stream);
    engine.createPeerLink([], handlers()).addLocalStream(stream);
    await settle(30);
    expect(bridge.callsOf('media_add_local_tracks').map((args) => args.peerId)).toEqual(['p1', 'p2', 'p3']);
  });

  it('settles crossing offers: the impolite side keeps its own, the polite one starts over and answers', async () => {
    const bridge = nativeSide();
    const engine = nativeMediaEngine(fakeSurfaces().surfaces);
    const stream = await engine.captureUserMedia({ audio: true, video: true });

    const impolite = engine.createPeerLink([], handlers());
    impolite.addLocalStream(stream);
    await impolite.createOffer();
    const before = bridge.calls.length;
    expect(await impolite.acceptOffer(offer, { polite: false })).toBeNull();
    expect(bridge.calls.length).toBe(before);

    const polite = engine.createPeerLink([], handlers());
    polite.addLocalStream(stream);
    await polite.createOffer();
    bridge.calls.length = 0;
    expect(await polite.acceptOffer(offer, { polite: true })).toEqual(answer);
    await settle();
    expect(bridge.calls).toEqual([
      { cmd: 'media_create_peer', args: { iceServers: [] } },
      { cmd: 'media_close_peer', args: { peerId: 'p2' } },
      { cmd: 'media_add_local_tracks', args: { audio: true, video: true, peerId: 'p3' } },
      { cmd: 'media_set_remote_description', args: { description: offer, peerId: 'p3' } },
      { cmd: 'media_create_answer', args: { peerId: 'p3' } },
      { cmd: 'media_set_local_description', args: { description: answer, peerId: 'p3' } },
    ]);
  });

  it('hands the peer’s stream on once and draws its video frame after frame until the track ends', async () => {
    const bridge = nativeSide();
    const { surfaces, images, drawn, canvases, videoTracks } = fakeSurfaces();
    const seen = handlers();
    const link = nativeMediaEngine(surfaces).createPeerLink([], seen);
    await settle();
    const url = 'lumora://localhost/media/p1/video-remote-1';
    bridge.emit('media-track', { peerId: 'p1', trackId: 'audio-remote-0', kind: 'audio' });
    bridge.emit('media-track', { peerId: 'p1', trackId: 'video-remote-1', kind: 'video', streamUrl: url });
    bridge.emit('media-ice-candidate', { peerId: 'p1', candidate });
    bridge.emit('media-connection-state', { peerId: 'p1', state: 'connected' });
    await settle();
    expect(seen.streams).toHaveLength(1);
    expect(seen.streams[0].getTracks()).toEqual(videoTracks);
    expect(seen.candidates).toEqual([candidate]);
    expect(seen.states).toEqual(['connected']);

    const [image] = images;
    expect(image.src).toBe(`${url}?frame=1`);
    image.naturalWidth = 640;
    image.naturalHeight = 480;
    image.onload?.();
    expect(drawn).toEqual([image]);
    expect(canvases[0]).toMatchObject({ width: 640, height: 480 });
    // The views show the canvas drawn into, not the stream's track.
    expect(drawnPictureOf(seen.streams[0])).toBe(canvases[0]);
    expect(image.src).toBe(`${url}?frame=2`);
    // The native track ended: its request fails, and nothing more is asked.
    image.onerror?.();
    expect(image.src).toBe('');
    expect(videoTracks[0].stop).toHaveBeenCalled();
    link.close();
  });

  it('waits for the video track before handing on the stream of a peer that sends video', async () => {
    const bridge = nativeSide();
    const { surfaces, videoTracks } = fakeSurfaces();
    const seen = handlers();
    const link = nativeMediaEngine(surfaces).createPeerLink([], seen);
    await link.acceptOffer(
      { type: 'offer', sdp: 'v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\na=sendrecv\r\n' },
      { polite: true },
    );
    bridge.emit('media-track', { peerId: 'p1', trackId: 'audio-remote-0', kind: 'audio' });
    await settle();
    expect(seen.streams).toEqual([]);
    bridge.emit('media-track', {
      peerId: 'p1',
      trackId: 'video-remote-1',
      kind: 'video',
      streamUrl: 'lumora://localhost/media/p1/video-remote-1',
    });
    await settle();
    expect(seen.streams).toHaveLength(1);
    expect(seen.streams[0].getTracks()).toEqual(videoTracks);
    link.close();
  });

  it('knows the peer sends video before the native side has taken its answer', async () => {
    const bridge = nativeSide();
    const taken = deferred<unknown>();
    bridge.answer('media_set_remote_description', () => taken.promise);
    const seen = handlers();
    const link = nativeMediaEngine(fakeSurfaces().surfaces).createPeerLink([], seen);
    await link.createOffer();
    const accepted = link.acceptAnswer({ type: 'answer', sdp: 'v=0\r\nm=audio 9 RTP/SAVPF 111\r\nm=video 9 RTP/SAVPF 96\r\n' });
    await settle();
    bridge.emit('media-track', { peerId: 'p1', trackId: 'audio-remote-0', kind: 'audio' });
    await settle();
    expect(seen.streams).toEqual([]);
    taken.resolve({});
    await accepted;
    bridge.emit('media-track', {
      peerId: 'p1',
      trackId: 'video-remote-1',
      kind: 'video',
      streamUrl: 'lumora://localhost/media/p1/v',
    });
    await settle();
    expect(seen.streams).toHaveLength(1);
    link.close();
  });

  it.each([
    ['audio only', 'v=0\r\nm=audio 9 RTP/SAVPF 111\r\na=sendrecv\r\n', false],
    ['audio and video', 'v=0\r\nm=audio 9 RTP/SAVPF 111\r\nm=video 9 RTP/SAVPF 96\r\na=sendrecv\r\n', true],
    ['video without a direction', 'v=0\nm=video 9 RTP/SAVPF 96\n', true],
    ['video the peer only receives', 'v=0\r\nm=video 9 RTP/SAVPF 96\r\na=recvonly\r\n', false],
    [
      'bundled video (webrtcbin)',
      'v=0\r\nm=audio 9 RTP/SAVPF 111\r\nm=video 0 RTP/SAVPF 96\r\na=bundle-only\r\na=sendrecv\r\n',
      true,
    ],
    ['rejected video', 'v=0\r\nm=audio 9 RTP/SAVPF 111\r\nm=video 0 RTP/SAVPF 96\r\n', false],
  ])('tells whether a peer sends video: %s', (_, sdp, sends) => {
    expect(peerSendsVideo(sdp)).toBe(sends);
  });

  it('stops drawing when the link closes', async () => {
    const bridge = nativeSide();
    const { surfaces, images } = fakeSurfaces();
    const engine = nativeMediaEngine(surfaces);
    const link = engine.createPeerLink([], handlers());
    await settle();
    bridge.emit('media-track', { peerId: 'p1', trackId: 'v', kind: 'video', streamUrl: 'lumora://localhost/media/p1/v' });
    await settle();
    link.close();
    expect(images[0].onload).toBeNull();
    expect(images[0].src).toBe('');
  });

  it('draws the user’s own camera from the capture on, with no link, until the stream stops', async () => {
    const bridge = nativeSide();
    const { surfaces, images, drawn, canvases, videoTracks, played } = fakeSurfaces();
    const engine = nativeMediaEngine(surfaces);
    const stream = await engine.captureUserMedia({ audio: true, video: true });
    // The views play the canvas's track; the page switches the native ones.
    expect(played).toEqual([videoTracks]);
    expect(stream.getVideoTracks()).not.toEqual(videoTracks);
    // Alone, with no link, the held camera is drawn.
    expect(images.map((image) => image.src)).toEqual([`${ownUrl('camera')}?frame=1`]);
    images[0].naturalWidth = 640;
    images[0].naturalHeight = 480;
    images[0].onload?.();
    expect(drawn).toEqual([images[0]]);
    expect(canvases[0]).toMatchObject({ width: 640, height: 480 });
    expect(drawnPictureOf(stream)).toBe(canvases[0]);

    // Switched off, the user's own picture is black, as the peers' is.
    setTracksEnabled(stream, 'video', false);
    expect(images[0].src).toBe('');
    expect(drawn.at(-1)).toBe('black 0 0 640 480');
    setTracksEnabled(stream, 'video', true);
    expect(images[1].src).toBe(`${ownUrl('camera')}?frame=1`);

    // The capture closed (its requests fail) and a link reports it open again.
    images[1].onerror?.();
    expect(videoTracks[0].stop).not.toHaveBeenCalled();
    const link = engine.createPeerLink([], handlers());
    link.addLocalStream(stream);
    await settle(30);
    expect(images[2].src).toBe(`${ownUrl('camera')}?frame=1`);
    expect(bridge.callsOf('media_close_preview')).toEqual([]);

    // Stopped, it is drawn no more and its hold goes, once.
    stopStream(stream);
    stopStream(stream);
    await settle();
    expect(images[2].src).toBe('');
    expect(videoTracks[0].stop).toHaveBeenCalled();
    expect(bridge.callsOf('media_close_preview')).toEqual([{ previewId: 'view-camera' }]);
    link.close();
  });

  it('puts the screen in place of the camera on a link and back, and keeps it when the link starts over', async () => {
    const bridge = nativeSide();
    const { surfaces, images } = fakeSurfaces();
    const engine = nativeMediaEngine(surfaces);
    const camera = await engine.captureUserMedia({ audio: true, video: true });
    const screen = await engine.captureScreen();
    expect(screen.getTracks().map((track) => track.kind)).toEqual(['video']);
    expect(bridge.callsOf('media_set_video_source')).toEqual([]);

    const link = engine.createPeerLink([], handlers());
    link.addLocalStream(camera);
    await link.replaceVideoTrack(screen.getVideoTracks()[0]);
    expect(bridge.callsOf('media_set_video_source')).toEqual([{ source: 'screen', peerId: 'p1' }]);
    expect(images.map((image) => image.src)).toContain(`${ownUrl('screen')}?frame=1`);
    // A track of no native source changes nothing.
    await link.replaceVideoTrack({ kind: 'video' } as MediaStreamTrack);
    expect(bridge.callsOf('media_set_video_source')).toHaveLength(1);

    // Crossing offers: the polite link's new connection sends the screen too.
    await link.createOffer();
    await link.acceptOffer(offer, { polite: true });
    expect(bridge.callsOf('media_set_video_source').at(-1)).toEqual({ source: 'screen', peerId: 'p2' });

    await link.replaceVideoTrack(camera.getVideoTracks()[0]);
    expect(bridge.callsOf('media_set_video_source').at(-1)).toEqual({ source: 'camera', peerId: 'p2' });
    link.close();
  });

  it('ends the screen track, as the system would, when the screen cannot be opened', async () => {
    nativeSide().fail('media_set_video_source', 'media: the screen could not be opened');
    const engine = nativeMediaEngine(fakeSurfaces().surfaces);
    const link = engine.createPeerLink([], handlers());
    link.addLocalStream(await engine.captureUserMedia({ audio: false, video: true }));
    const [screen] = (await engine.captureScreen()).getVideoTracks();
    const ended = vi.fn();
    screen.addEventListener('ended', ended);
    await expect(link.replaceVideoTrack(screen)).rejects.toThrow('media: the screen could not be opened');
    expect(ended).toHaveBeenCalledTimes(1);
    expect(screen.readyState).toBe('ended');
    link.close();
  });

  it.each([
    ['wayland', 'Показ экрана недоступен в сеансе Wayland'],
    ['no-display', 'Показ экрана недоступен: нет экрана X11'],
  ])('tells why the screen cannot be shared: %s', async (reason, text) => {
    nativeSide().answer('media_probe_screen', { available: false, reason });
    const engine = nativeMediaEngine(fakeSurfaces().surfaces);
    await expect(engine.captureScreen()).rejects.toThrow(text);
    await expect(engine.screenSharingUnavailable?.()).resolves.toBe(text);
  });
});
