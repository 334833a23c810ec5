import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMediaEngine } from '../media/currentEngine';
import type { MediaEngine, PeerLink } from '../media/mediaEngine';
import { installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { CallOverlay } from './CallOverlay';
import { heldCallCandidateEvents } from './heldCallCandidates';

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
      bridge.emit('call-answer', { from_pk: 'wolf', data: { type: 'answer', sdp: 'x', signature: 's' }, verdict: 'verified' });
      bridge.emit('call-hangup', { from_pk: 'wolf' });
    });
    expect(status()).toBe('Исходящий звонок…');
    await act(async () =>
      bridge.emit('call-answer', { from_pk: 'fox', data: { type: 'answer', sdp: 'a', signature: 's' }, verdict: 'verified' }),
    );
    expect(status()).toBe('00:00');
    await act(() => vi.advanceTimersByTimeAsync(75_000));
    expect(status()).toBe('01:15');
    expect(document.querySelector('.call-warning')).toBeNull();
  });

  it('takes the candidates the caller sent between its invite and the call window', async () => {
    const held = heldCallCandidateEvents();
    void held['call-invite']?.({ from_pk: 'fox' });
    void held['call-ice']?.({ from_pk: 'fox', data: { candidate: 'before the window' } });
    render(
      <CallOverlay
        call={{ fromPk: 'fox', fromName: 'Лиса', callType: 'audio', offer: { type: 'offer', sdp: 'o' }, verdict: 'verified' }}
        onClose={() => {}}
      />,
    );
    await act(() => settle());
    await act(async () => bridge.emit('call-ice', { from_pk: 'fox', data: { candidate: 'in the window' } }));
    fireEvent.click(screen.getByTitle('Принять'));
    await vi.waitFor(() => expect(bridge.callsOf('send_call_answer')).toHaveLength(1));
    expect(link.remoteCandidates).toEqual([{ candidate: 'before the window' }, { candidate: 'in the window' }]);
  });

  it('keeps the caller’s early candidates for the callee’s link and answers on accept', async () => {
    render(
      <CallOverlay
        call={{
          fromPk: 'fox',
          fromName: 'Лиса',
          callType: 'video',
          offer: { type: 'offer', sdp: 'o', signature: 's' },
          verdict: 'verified',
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
          verdict: 'refused',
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
      bridge.emit('call-answer', { from_pk: 'fox', data: { type: 'answer', sdp: 'a', signature: 'bad' }, verdict: 'refused' }),
    );
    expect(screen.getByRole('alert').textContent).toBe('Звонок отклонён: подпись не прошла проверку');
    expect(link.closed).toBe(true);
    expect(local.tracks.every((track) => track.stop.mock.calls.length === 1)).toBe(true);
    await vi.waitFor(() => expect(bridge.callsOf('send_call_hangup')).toEqual([{ toPk: 'fox', reason: 'declined' }]));
  });

  it('rings an unsigned call under a warning, and refuses one the native side gave no verdict', async () => {
    const incoming = (verdict: string | undefined) => ({
      fromPk: 'fox',
      fromName: 'Лиса',
      callType: 'audio',
      offer: { type: 'offer' as const, sdp: 'o' },
      verdict,
    });
    render(<CallOverlay call={incoming('unsigned')} onClose={() => {}} />);
    await act(() => settle());
    expect(screen.getByRole('alert').textContent).toContain('Подпись не проверена');
    expect(screen.getByTitle('Принять')).toBeTruthy();
    cleanup();

    render(<CallOverlay call={incoming(undefined)} onClose={() => {}} />);
    await act(() => settle());
    expect(screen.getByRole('alert').textContent).toBe('Звонок отклонён: подпись не прошла проверку');
    expect(screen.queryByTitle('Принять')).toBeNull();
  });

  it.each([
    // [who rings, what happens, status, the outcome the owner hears of, hang-ups sent]
    ['outgoing', 'the callee declines', 'Звонок отклонён', 'declined', []],
    ['outgoing', 'nobody answers for a minute', 'Нет ответа', 'unanswered', [{ toPk: 'fox', reason: 'hangup' }]],
    ['incoming', 'the caller gives up', 'Пропущенный звонок', 'missed', []],
    ['incoming', 'nobody answers for a minute', 'Пропущенный звонок', 'missed', []],
  ])('an unanswered %s call where %s reads "%s"', async (direction, what, text, outcome, hangups) => {
    vi.useFakeTimers();
    const onClose = vi.fn();
    if (direction === 'outgoing') {
      render(<CallOverlay outgoing={{ toPk: 'fox', toName: 'Лиса', callType: 'audio' }} onClose={onClose} />);
    } else {
      const call = {
        fromPk: 'fox',
        fromName: 'Лиса',
        callType: 'audio',
        offer: { type: 'offer', sdp: 'o' },
        verdict: 'verified',
      };
      render(<CallOverlay call={call} onClose={onClose} />);
    }
    await act(() => vi.advanceTimersByTimeAsync(0));
    await act(async () => {
      if (what === 'nobody answers for a minute') await vi.advanceTimersByTimeAsync(60_000);
      else bridge.emit('call-hangup', { from_pk: 'fox', reason: what === 'the callee declines' ? 'declined' : 'hangup' });
    });
    expect(status()).toBe(text);
    expect(bridge.callsOf('send_call_hangup')).toEqual(hangups);
    await act(() => vi.advanceTimersByTimeAsync(1500));
    expect(onClose).toHaveBeenCalledWith(outcome);
  });

  it('keeps ringing past the time-out once the call is answered', async () => {
    vi.useFakeTimers();
    render(<CallOverlay outgoing={{ toPk: 'fox', toName: 'Лиса', callType: 'audio' }} onClose={() => {}} />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    await act(async () =>
      bridge.emit('call-answer', { from_pk: 'fox', data: { type: 'answer', sdp: 'a' }, verdict: 'verified' }),
    );
    await act(() => vi.advanceTimersByTimeAsync(61_000));
    expect(status()).toBe('01:01');
    expect(bridge.callsOf('send_call_hangup')).toEqual([]);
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

describe('CallOverlay by keys', () => {
  const incoming = {
    fromPk: 'fox',
    fromName: 'Лиса',
    callType: 'audio' as const,
    offer: { type: 'offer' as const, sdp: 'o', signature: 's' },
    verdict: 'verified' as const,
  };

  function Screen({ ringing }: { ringing: boolean }) {
    return (
      <>
        <textarea aria-label="Сообщение" />
        {ringing ? <CallOverlay call={incoming} onClose={() => {}} /> : null}
      </>
    );
  }

  it('takes the focus onto its first button, keeps Tab inside, ends nothing on Esc and gives the focus back', async () => {
    const view = render(<Screen ringing={false} />);
    const field = screen.getByLabelText('Сообщение');
    field.focus();
    view.rerender(<Screen ringing />);
    await act(() => settle());
    const dialog = screen.getByRole('dialog', { name: 'Звонок: \u2068Лиса\u2069' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Принять' }));
    const press = (key: string, shiftKey = false) => fireEvent.keyDown(document.activeElement as Element, { key, shiftKey });
    press('Tab');
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Отклонить' }));
    press('Tab');
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Принять' }));
    press('Tab', true);
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Отклонить' }));
    press('Escape');
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect(bridge.callsOf('send_call_hangup')).toEqual([]);
    view.rerender(<Screen ringing={false} />);
    expect(document.activeElement).toBe(field);
  });
});
