import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../test/fakeBridge';
import { NO_MICROPHONE_ALERT, useVoiceRecorder } from './useVoiceRecorder';

// Generous, since the machine running the tests is shared.
const WAIT = { timeout: 15_000 };
vi.setConfig({ testTimeout: 30_000 });

// A recorder that supports only the given types and hands out one chunk of the given size on stop.
function fakeRecorder(supported: string[], chunkBytes: number) {
  return class FakeRecorder {
    static isTypeSupported = (type: string) => supported.includes(type);
    state = 'inactive';
    mimeType: string;
    ondataavailable: ((event: { data: Blob }) => void) | null = null;
    onstop: (() => void) | null = null;
    constructor(_stream: unknown, options?: { mimeType?: string }) {
      this.mimeType = options?.mimeType ?? 'audio/wav';
    }
    start() {
      this.state = 'recording';
    }
    stop() {
      this.state = 'inactive';
      this.ondataavailable?.({ data: new Blob([new Uint8Array(chunkBytes)]) });
      this.onstop?.();
    }
  };
}

let bridge: FakeBridge;
const track = { stop: vi.fn() };

beforeEach(() => {
  bridge = installFakeBridge().answer('send_file', 1);
  Object.defineProperty(navigator, 'mediaDevices', {
    configurable: true,
    value: { getUserMedia: vi.fn(async () => ({ getTracks: () => [track] })) },
  });
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

async function record(options = { alert: vi.fn(), onSent: vi.fn() }) {
  const hook = renderHook(() => useVoiceRecorder(options));
  await act(async () => hook.result.current.toggle('peer'));
  expect(hook.result.current.recording).toBe(true);
  await act(async () => hook.result.current.toggle('peer'));
  await vi.waitFor(() => expect(track.stop).toHaveBeenCalled(), WAIT);
  return { hook, options };
}

describe('voice notes', () => {
  it('records mp4 where only mp4 is supported and names the file .m4a', async () => {
    vi.stubGlobal('MediaRecorder', fakeRecorder(['audio/mp4'], 400));
    const { options } = await record();
    await vi.waitFor(() => expect(bridge.callsOf('send_file')).toHaveLength(1), WAIT);
    const [sent] = bridge.callsOf('send_file');
    expect(sent.recipientPk).toBe('peer');
    expect(sent.mimeType).toBe('audio/mp4');
    expect(sent.fileName).toMatch(/^voice_\d+\.m4a$/);
    await vi.waitFor(() => expect(options.onSent).toHaveBeenCalledWith('peer'), WAIT);
  });

  it('sends nothing for a recording under 100 bytes', async () => {
    vi.stubGlobal('MediaRecorder', fakeRecorder(['audio/webm'], 99));
    await record();
    await act(async () => {});
    expect(bridge.callsOf('send_file')).toEqual([]);
  });

  it('alerts when the microphone is refused', async () => {
    vi.stubGlobal('MediaRecorder', fakeRecorder(['audio/webm'], 400));
    (navigator.mediaDevices.getUserMedia as ReturnType<typeof vi.fn>).mockRejectedValueOnce(new Error('denied'));
    const alert = vi.fn();
    const hook = renderHook(() => useVoiceRecorder({ alert, onSent: vi.fn() }));
    await act(async () => hook.result.current.toggle('peer'));
    expect(alert).toHaveBeenCalledWith(NO_MICROPHONE_ALERT);
    expect(hook.result.current.recording).toBe(false);
  });

  it('lets the microphone go and alerts when the web view cannot record', async () => {
    vi.stubGlobal(
      'MediaRecorder',
      class {
        static isTypeSupported = () => false;
        constructor() {
          throw new DOMException('mimeType is not supported', 'NotSupportedError');
        }
      },
    );
    track.stop.mockClear();
    const alert = vi.fn();
    const hook = renderHook(() => useVoiceRecorder({ alert, onSent: vi.fn() }));
    await act(async () => hook.result.current.toggle('peer'));
    expect(alert).toHaveBeenCalledWith(NO_MICROPHONE_ALERT);
    expect(track.stop).toHaveBeenCalled();
    expect(hook.result.current.recording).toBe(false);
  });

  it('starts one recorder for presses while the microphone is asked for, and none once the view is gone', async () => {
    vi.stubGlobal('MediaRecorder', fakeRecorder(['audio/webm'], 400));
    const getUserMedia = navigator.mediaDevices.getUserMedia as ReturnType<typeof vi.fn>;
    const grants: Array<() => void> = [];
    getUserMedia.mockImplementation(() => new Promise((resolve) => grants.push(() => resolve({ getTracks: () => [track] }))));
    const hook = renderHook(() => useVoiceRecorder({ alert: vi.fn(), onSent: vi.fn() }));
    act(() => hook.result.current.toggle('peer'));
    act(() => hook.result.current.toggle('peer'));
    await act(async () => grants.forEach((grant) => grant()));
    expect(getUserMedia).toHaveBeenCalledTimes(1);
    await act(async () => hook.result.current.toggle('peer'));
    await vi.waitFor(() => expect(bridge.callsOf('send_file')).toHaveLength(1), WAIT);

    track.stop.mockClear();
    act(() => hook.result.current.toggle('peer'));
    hook.unmount();
    await act(async () => grants.at(-1)?.());
    expect(track.stop).toHaveBeenCalled();
    expect(bridge.callsOf('send_file')).toHaveLength(1);
  });

  it('keeps a note that failed to send until it is sent again or dropped', async () => {
    vi.stubGlobal('MediaRecorder', fakeRecorder(['audio/webm'], 400));
    bridge.fail('send_file', 'нет связи');
    const { hook } = await record();
    await vi.waitFor(() => expect(hook.result.current.pending?.error).toBe('нет связи'), WAIT);
    bridge.answer('send_file', 2);
    await act(async () => hook.result.current.retry());
    await vi.waitFor(() => expect(hook.result.current.pending).toBeNull(), WAIT);
    const [first, second] = bridge.callsOf('send_file');
    expect(second).toEqual(first);
  });
});
