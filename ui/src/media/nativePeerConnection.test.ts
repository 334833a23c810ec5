import { describe, expect, it } from 'vitest';
import { installFakeBridge, settle } from '../test/fakeBridge';
import { NativePeerConnection, type IceCandidateInit } from './nativePeerConnection';

const offer = { type: 'offer' as const, sdp: 'v=0\r\n...' };
const candidate: IceCandidateInit = { candidate: 'candidate:1 1 UDP 1 192.0.2.1 9 typ host', sdpMid: '0', sdpMLineIndex: 0 };

function engine() {
  return installFakeBridge()
    .answer('media_create_peer', { peerId: 'p1' })
    .answer('media_add_local_tracks', { tracks: [{ trackId: 'audio-local', kind: 'audio' }] })
    .answer('media_create_offer', offer)
    .answer('media_set_local_description', {})
    .answer('media_set_remote_description', {})
    .answer('media_add_ice_candidate', {})
    .answer('media_close_peer', {});
}

describe('a peer connection on the native engine', () => {
  it('sends each step as its command with the connection id, descriptions and candidates unchanged', async () => {
    const bridge = engine();
    const connection = new NativePeerConnection({ iceServers: [{ urls: 'stun:stun.example.org:3478' }] });
    expect(await connection.addLocalTracks({ audio: true })).toEqual([{ trackId: 'audio-local', kind: 'audio' }]);
    const made = await connection.createOffer();
    await connection.setLocalDescription(made);
    await connection.setRemoteDescription(offer);
    await connection.addIceCandidate(candidate);
    await connection.close();

    expect(bridge.calls).toEqual([
      { cmd: 'media_create_peer', args: { iceServers: [{ urls: 'stun:stun.example.org:3478' }] } },
      { cmd: 'media_add_local_tracks', args: { audio: true, video: false, peerId: 'p1' } },
      { cmd: 'media_create_offer', args: { peerId: 'p1' } },
      { cmd: 'media_set_local_description', args: { description: offer, peerId: 'p1' } },
      { cmd: 'media_set_remote_description', args: { description: offer, peerId: 'p1' } },
      { cmd: 'media_add_ice_candidate', args: { candidate, peerId: 'p1' } },
      { cmd: 'media_close_peer', args: { peerId: 'p1' } },
    ]);
  });

  it('hands on only its own events, and none after close', async () => {
    const bridge = engine();
    const connection = new NativePeerConnection();
    const candidates: IceCandidateInit[] = [];
    const tracks: unknown[] = [];
    const states: string[] = [];
    connection.onicecandidate = (event) => candidates.push(event.candidate);
    connection.ontrack = (event) => tracks.push(event.track);
    connection.onconnectionstatechange = () => states.push(connection.connectionState);
    await settle();

    bridge.emit('media-ice-candidate', { peerId: 'p2', candidate });
    bridge.emit('media-ice-candidate', { peerId: 'p1', candidate });
    bridge.emit('media-track', {
      peerId: 'p1',
      trackId: 'video-remote-1',
      kind: 'video',
      streamUrl: 'lumora://localhost/media/p1/video-remote-1',
    });
    bridge.emit('media-connection-state', { peerId: 'p1', state: 'connected' });
    await settle();
    expect(candidates).toEqual([candidate]);
    expect(tracks).toEqual([
      { trackId: 'video-remote-1', kind: 'video', streamUrl: 'lumora://localhost/media/p1/video-remote-1' },
    ]);
    expect(states).toEqual(['connected']);

    await connection.close();
    bridge.emit('media-connection-state', { peerId: 'p1', state: 'failed' });
    await settle();
    expect(states).toEqual(['connected']);
    expect(connection.connectionState).toBe('closed');
  });

  it('passes the engine refusal on to the caller', async () => {
    engine().fail('media_add_local_tracks', 'media: the video device could not be opened');
    const connection = new NativePeerConnection();
    await expect(connection.addLocalTracks({ video: true })).rejects.toBe('media: the video device could not be opened');
  });
});
