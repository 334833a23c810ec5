import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setPageVisibility } from '../test/visibility';
import { repeatWhileVisible } from './repeatWhileVisible';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  setPageVisibility('visible');
  vi.useRealTimers();
});

describe('repeatWhileVisible', () => {
  it.each([
    // [visibility at start, then each step: a change or a wait of intervals, runs counted after it]
    [
      'visible',
      [
        [2, 2],
        ['hidden', 2],
        [5, 2],
        ['visible', 3],
        [1, 4],
      ],
    ],
    [
      'hidden',
      [
        [3, 0],
        ['visible', 1],
        [1, 2],
      ],
    ],
    // A second "visible" without a hide between runs nothing extra.
    [
      'visible',
      [
        ['visible', 0],
        [1, 1],
      ],
    ],
    [
      'visible',
      [
        ['hidden', 0],
        ['hidden', 0],
        ['visible', 1],
        ['visible', 1],
        [1, 2],
      ],
    ],
  ] as const)('starting %s', (start, steps) => {
    setPageVisibility(start);
    const work = vi.fn();
    const stop = repeatWhileVisible(work, 1000);
    for (const [step, runs] of steps) {
      if (typeof step === 'number') vi.advanceTimersByTime(step * 1000);
      else setPageVisibility(step);
      expect(work).toHaveBeenCalledTimes(runs);
    }
    stop();
  });

  it('runs nothing once stopped, shown or not', () => {
    const work = vi.fn();
    const stop = repeatWhileVisible(work, 1000);
    setPageVisibility('hidden');
    stop();
    setPageVisibility('visible');
    vi.advanceTimersByTime(5000);
    expect(work).not.toHaveBeenCalled();
  });
});
