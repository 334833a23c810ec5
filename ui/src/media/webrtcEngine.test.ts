// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { webRtcEngine } from './webrtcEngine';

// Only what the link's incoming side touches: tracks by id, and a connection
// whose track events the test fires.
class FakeStream {
  readonly tracks: MediaStreamTrack[];
  constructor(tracks: MediaStreamTrack[] = []) {
    this.tracks = [...tracks];
  }
  getTrackById(id: string) {
    return this.tracks.find((track) => track.id === id) ?? null;
  }
  addTrack(track: MediaStreamTrack) {
    this.tracks.push(track);
  }
}
class FakeConnection {
  static last: FakeConnection;
  ontrack: ((event: { track: MediaStreamTrack; streams: FakeStream[] }) => void) | null = null;
  constructor() {
    FakeConnection.last = this;
  }
}

const track = (kind: string) => ({ id: `${kind}-1`, kind }) as MediaStreamTrack;
const audio = track('audio');
const video = track('video');

beforeEach(() => {
  vi.stubGlobal('RTCPeerConnection', FakeConnection);
  vi.stubGlobal('MediaStream', FakeStream);
});
afterEach(() => vi.unstubAllGlobals());

describe('the incoming stream of a WebRTC link', () => {
  it.each([
    ['one stream named for both', (shared: FakeStream) => [[shared], [shared]]],
    ['none named', () => [[], []]],
    ['the video in a stream of its own', () => [[new FakeStream([audio])], [new FakeStream([video])]]],
    ['only the video in a named stream', () => [[], [new FakeStream([video])]]],
  ])('carries the audio and the video with %s, reported once', (_case, streamsOf) => {
    const [audioStreams, videoStreams] = streamsOf(new FakeStream([audio, video]));
    const reported: FakeStream[] = [];
    webRtcEngine.createPeerLink([], {
      onLocalCandidate: () => {},
      onRemoteStream: (stream) => reported.push(stream as unknown as FakeStream),
    });
    FakeConnection.last.ontrack?.({ track: audio, streams: audioStreams });
    FakeConnection.last.ontrack?.({ track: video, streams: videoStreams });
    expect(reported).toHaveLength(1);
    expect(reported[0].tracks.map((each) => each.kind)).toEqual(['audio', 'video']);
  });
});
