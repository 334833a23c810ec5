import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeAudio, type FakeAudioContext } from '../test/fakeAudio';
import { installFakeBridge } from '../test/fakeBridge';
import { settings } from '../test/fixtures';
import { playMessageSound, playNudgeSound, playOfflineSound, playOnlineSound, playSentSound } from './sounds';
import { soundsEnabled } from './soundsEnabled';

let Audio: typeof FakeAudioContext;
const only = () => {
  expect(Audio.created).toHaveLength(1);
  return Audio.created[0];
};

beforeEach(() => {
  vi.useFakeTimers();
  Audio = installFakeAudio();
});
afterEach(() => vi.useRealTimers());

describe('sounds', () => {
  it('the message sound: two sines into one envelope, closed after 600 ms', () => {
    playMessageSound();
    const context = only();
    const [low, high] = context.oscillators;
    expect([low.type, low.frequency.automation, low.started, low.stopped]).toEqual(['sine', [['set', 880, 10]], 10, 10.15]);
    expect([high.frequency.automation, high.started, high.stopped]).toEqual([[['set', 1320, 10.08]], 10.08, 10.4]);
    expect(context.gains[0].gain.automation).toEqual([
      ['set', 0, 10],
      ['linear', 0.25, 10.01],
      ['exponential', 0.001, 10.4],
    ]);
    expect(low.connections).toEqual([context.gains[0]]);
    expect(context.gains[0].connections).toEqual([context.destination]);
    vi.advanceTimersByTime(599);
    expect(context.closed).toBe(false);
    vi.advanceTimersByTime(1);
    expect(context.closed).toBe(true);
  });

  it.each([
    [
      'sent',
      playSentSound,
      [
        ['set', 1100, 10],
        ['exponential', 500, 10.07],
      ],
      10.1,
      200,
    ],
    [
      'online',
      playOnlineSound,
      [
        ['set', 660, 10],
        ['linear', 990, 10.2],
      ],
      10.4,
      600,
    ],
    [
      'offline',
      playOfflineSound,
      [
        ['set', 660, 10],
        ['linear', 440, 10.18],
      ],
      10.35,
      500,
    ],
  ] as const)('the %s sound glides its tone and closes in time', (_, play, frequency, stop, closeAfter) => {
    play();
    const context = only();
    expect(context.oscillators[0].frequency.automation).toEqual(frequency);
    expect(context.oscillators[0].stopped).toBeCloseTo(stop);
    vi.advanceTimersByTime(closeAfter - 1);
    expect(context.closed).toBe(false);
    vi.advanceTimersByTime(1);
    expect(context.closed).toBe(true);
  });

  it('the nudge sound wobbles the sawtooth by ±20 Hz at 18 Hz and holds its level', () => {
    playNudgeSound();
    const context = only();
    const [buzz, hum, wobble] = context.oscillators;
    expect([buzz.type, hum.type, wobble.type]).toEqual(['sawtooth', 'square', 'sine']);
    expect(wobble.frequency.automation).toEqual([['set', 18, 10]]);
    const depth = context.gains.find((gain) => gain.connections.includes(buzz.frequency));
    expect(depth?.gain.automation).toEqual([['set', 20, 10]]);
    expect(wobble.connections).toEqual([depth]);
    expect(context.gains[0].gain.automation).toContainEqual(['set', 0.18, 10.35]);
    expect([buzz.stopped, hum.stopped, wobble.stopped]).toEqual([10.45, 10.45, 10.45]);
  });

  it('resumes a context that starts suspended', () => {
    Audio.startState = 'suspended';
    playMessageSound();
    expect(only().resumed).toBe(1);
  });

  it('drops the sound silently when there is no audio', () => {
    globalThis.AudioContext = class {
      constructor() {
        throw new Error('no audio device');
      }
    } as unknown as typeof AudioContext;
    expect(() => playOnlineSound()).not.toThrow();
  });
});

describe('sound switch', () => {
  it.each([
    ['on', () => settings({ notify_sounds: true }), true],
    ['off', () => settings({ notify_sounds: false }), false],
    ['absent', () => ({ ...settings(), notify_sounds: undefined }), true],
  ])('notify_sounds %s', async (_, answer, expected) => {
    vi.useRealTimers();
    installFakeBridge().answer('get_settings', answer());
    await expect(soundsEnabled()).resolves.toBe(expected);
  });

  it('mutes when the settings cannot be read', async () => {
    vi.useRealTimers();
    installFakeBridge().fail('get_settings', 'database is locked');
    await expect(soundsEnabled()).resolves.toBe(false);
  });
});
