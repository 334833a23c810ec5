import { describe, expect, it } from 'vitest';
import { HELD_MS, HeldSignals, INBOX_LIMIT } from './signalInbox';

describe('held signals', () => {
  it('gives the wanted ones in arrival order, drops what is older than the hold, and keeps nothing', () => {
    let now = 0;
    const held = new HeldSignals<string>(() => now);
    held.hold('stale');
    now = 1000;
    held.hold('a1');
    held.hold('b1');
    now = HELD_MS + 500;
    held.hold('a2');
    expect(held.take((signal) => signal.startsWith('a'))).toEqual(['a1', 'a2']);
    expect(held.take(() => true)).toEqual([]);
  });

  it('holds no more than an inbox takes', () => {
    const held = new HeldSignals<number>(() => 0);
    for (let i = 0; i < INBOX_LIMIT + 5; i += 1) held.hold(i);
    const taken = held.take(() => true);
    expect(taken).toHaveLength(INBOX_LIMIT);
    expect(taken.at(-1)).toBe(INBOX_LIMIT - 1);
  });
});
