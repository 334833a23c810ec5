import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMediaEngine } from '../media/currentEngine';
import type { MediaEngine, PeerLink } from '../media/mediaEngine';
import { installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { CallOverlay } from './CallOverlay';

// Tracks the overlay switches; the link only answers.
function fakeStream() {
  const tracks = [
    { kind: 'audio', enabled: true, stop: vi.fn() },
    { kind: 'video', enabled: true, stop: vi.fn() },
  ];
  return { tracks, stream: { getTracks: () => tracks } as unknown as MediaStream };
}

let bridge: FakeBridge;
let link: PeerLink & { closed: boolean; remoteCandidates: unknown[] };
let local: ReturnType<typeof fakeStream>;
let refuseMedia: boolean;

beforeEach(() => {
  bridge = installFakeBridge()
    .answer('send_call_invite', null)
    .answer('send_call_answer', null)
    .answer('send_call_ice', null)
    .answer('send_call_hangup', null);
  local = fakeStream();
  refuseMedia = false;
  const engine: MediaEngine = {
    captureUserMedia: async () => {
      if (refuseMedia) throw new Error('NotAllowedError');
      return local.stream;
    },
    captureScreen: () => Promise.reject(new Error('no')),
    createPeerLink: () => {
      link = {
        closed: false,
        remoteCandidates: [],
        addLocalStream: () => {},
        createOffer: async () => ({ type: 'offer', sdp: 'o' }),
        acceptOffer: async () => ({ type: 'answer', sdp: 'a' }),
        acceptAnswer: async () => {},
        addRemoteCandidate: async (candidate) => {
          link.remoteCandidates.push(candidate);
        },
        replaceVideoTrack: async () => {},
        close: () => {
          link.closed = true;
        },
      };
      return link;
    },
  };
  installMediaEngine(engine);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const status = () => document.querySelector('.call-status')?.textContent;

describe('CallOverlay', () => {
  it('starts the timer at 00:00 when the signed answer comes and shows 01:15 after 75 s', async () => {
    vi.useFakeTimers();
    const onClose = vi.fn();
    render(<CallOverlay outgoing={{ toPk: 'fox', toName: 'Лиса', callType: 'audio' }} onClose={onClose} />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(status()).toBe('Исходящий звонок…');
    expect(bridge.callsOf('send_call_invite')).toEqual([{ toPk: 'fox', callType: 'audio', offer: { type: 'offer', sdp: 'o' } }]);
    // Another call's answer and hang-up change nothing here.
    await act(async () => {
      bridge.emit('call-answer', { from_pk: 'wolf', data: { type: 'answer', sdp: 'x', signature: 's' }, verified: true });
      bridge.emit('call-hangup', { from_pk: 'wolf' });
    });
    expect(status()).toBe('Исходящий звонок…');
    await act(async () =>
      bridge.emit('call-answer', { from_pk: 'fox', data: { type: 'answer', sdp: 'a', signature: 's' }, verified: true }),
    );
    expect(status()).toBe('00:00');
    await act(() => vi.advanceTimersByTimeAsync(75_000));
    expect(status()).toBe('01:15');
    expect(document.querySelector('.call-note')).toBeNull();
  });

  it('keeps the caller’s early candidates for the callee’s link and answers on accept', async () => {
    render(
      <CallOverlay
        call={{
          fromPk: 'fox',
          fromName: 'Лиса',
          callType: 'video',
          offer: { type: 'offer', sdp: 'o', signature: 's' },
          verified: true,
        }}
        onClose={() => {}}
      />,
    );
    await act(() => settle());
    await act(async () => bridge.emit('call-ice', { from_pk: 'fox', data: { candidate: 'c1' } }));
    fireEvent.click(screen.getByTitle('Принять'));
    await vi.waitFor(() =>
      expect(bridge.callsOf('send_call_answer')).toEqual([{ toPk: 'fox', answer: { type: 'answer', sdp: 'a' } }]),
    );
    expect(link.remoteCandidates).toEqual([{ candidate: 'c1' }]);
    // The timer starts once the answer has been sent, a turn later on a slow machine.
    await vi.waitFor(() => expect(status()).toBe('00:00'));

    fireEvent.click(screen.getByTitle('Выключить микрофон'));
    fireEvent.click(screen.getByTitle('Выключить камеру'));
    expect(local.tracks.map((track) => track.enabled)).toEqual([false, false]);
    fireEvent.click(screen.getByTitle('Включить микрофон'));
    expect(local.tracks.map((track) => track.enabled)).toEqual([true, false]);
  });

  it('refuses an offer whose signature failed, without asking for media', async () => {
    render(
      <CallOverlay
        call={{
          fromPk: 'fox',
          fromName: 'Лиса',
          callType: 'audio',
          offer: { type: 'offer', sdp: 'o', signature: 'bad' },
          verified: false,
        }}
        onClose={() => {}}
      />,
    );
    await act(() => settle());
    expect(screen.getByRole('alert').textContent).toBe('Звонок отклонён: подпись не прошла проверку');
    expect(status()).toBe('Звонок завершён');
    expect(screen.queryByTitle('Принять')).toBeNull();
    await vi.waitFor(() => expect(bridge.callsOf('send_call_hangup')).toEqual([{ toPk: 'fox', reason: 'declined' }]));
  });

  it('ends an outgoing call whose answer fails its check, and tells the callee', async () => {
    render(<CallOverlay outgoing={{ toPk: 'fox', toName: 'Лиса', callType: 'audio' }} onClose={() => {}} />);
    await vi.waitFor(() => expect(bridge.callsOf('send_call_invite')).toHaveLength(1));
    await act(async () =>
      bridge.emit('call-answer', { from_pk: 'fox', data: { type: 'answer', sdp: 'a', signature: 'bad' }, verified: false }),
    );
    expect(screen.getByRole('alert').textContent).toBe('Звонок отклонён: подпись не прошла проверку');
    expect(link.closed).toBe(true);
    expect(local.tracks.every((track) => track.stop.mock.calls.length === 1)).toBe(true);
    await vi.waitFor(() => expect(bridge.callsOf('send_call_hangup')).toEqual([{ toPk: 'fox', reason: 'declined' }]));
  });

  it('tells of refused media and of a failed invitation', async () => {
    refuseMedia = true;
    render(<CallOverlay outgoing={{ toPk: 'fox', toName: 'Лиса', callType: 'video' }} onClose={() => {}} />);
    await vi.waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Нет доступа к микрофону/камере'));
    expect(bridge.callsOf('send_call_invite')).toEqual([]);
    cleanup();

    refuseMedia = false;
    bridge.fail('send_call_invite', 'Not connected to server');
    render(<CallOverlay outgoing={{ toPk: 'fox', toName: 'Лиса', callType: 'audio' }} onClose={() => {}} />);
    await vi.waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Ошибка звонка: Not connected to server'));
    expect(status()).toBe('Звонок завершён');
  });
});
