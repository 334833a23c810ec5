// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { HELD_CALLERS, HELD_CANDIDATES_PER_CALLER, heldCallCandidateEvents, takeHeldCandidates } from './heldCallCandidates';

const events = heldCallCandidateEvents();
const invite = (from: string) => void events['call-invite']?.({ from_pk: from });
const ice = (from: string, n: number) => void events['call-ice']?.({ from_pk: from, data: { candidate: `c${n}` } });
const taken = (from: string) => takeHeldCandidates(from).map((candidate) => candidate.candidate);

describe('the held candidates of an incoming call', () => {
  it('keeps a caller’s candidates from its invite, in order, until they are taken once', () => {
    ice('fox', 0);
    invite('fox');
    ice('fox', 1);
    ice('owl', 9);
    ice('fox', 2);
    expect(taken('fox')).toEqual(['c1', 'c2']);
    ice('fox', 3);
    expect(taken('fox')).toEqual([]);
    expect(taken('owl')).toEqual([]);
  });

  it('starts over with a caller’s new invite', () => {
    invite('fox');
    ice('fox', 1);
    invite('fox');
    ice('fox', 2);
    expect(taken('fox')).toEqual(['c2']);
  });

  it('keeps at most a caller’s share of candidates and the latest few callers', () => {
    invite('fox');
    for (let n = 0; n <= HELD_CANDIDATES_PER_CALLER; n += 1) ice('fox', n);
    const callers = Array.from({ length: HELD_CALLERS }, (_, n) => `caller${n}`);
    for (const caller of callers) {
      invite(caller);
      ice(caller, 1);
    }
    // The fox rang first: the newest callers pushed it out.
    expect(taken('fox')).toEqual([]);
    for (const caller of callers) expect(taken(caller)).toEqual(['c1']);
    invite('fox');
    for (let n = 0; n <= HELD_CANDIDATES_PER_CALLER; n += 1) ice('fox', n);
    expect(takeHeldCandidates('fox')).toHaveLength(HELD_CANDIDATES_PER_CALLER);
  });
});
