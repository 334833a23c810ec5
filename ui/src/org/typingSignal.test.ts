// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TypingSignal } from './typingSignal';

let sent: boolean[];
let signal: TypingSignal;

beforeEach(() => {
  vi.useFakeTimers();
  sent = [];
  signal = new TypingSignal((isTyping) => sent.push(isTyping));
});

afterEach(() => vi.useRealTimers());

describe('the typing signal', () => {
  it('repeats true every 3 s of a 10 s burst and sends false 3 s after the last key', () => {
    for (let ms = 0; ms <= 10_000; ms += 250) {
      signal.changed('text');
      vi.advanceTimersByTime(250);
    }
    expect(sent).toEqual([true, true, true, true]);
    vi.advanceTimersByTime(2750);
    expect(sent).toEqual([true, true, true, true, false]);
  });

  it('ends at once when the text is emptied, and sends nothing for an empty text', () => {
    signal.changed('  ');
    expect(sent).toEqual([]);
    signal.changed('a');
    signal.changed('');
    expect(sent).toEqual([true, false]);
    vi.advanceTimersByTime(5000);
    expect(sent).toEqual([true, false]);
  });
});
