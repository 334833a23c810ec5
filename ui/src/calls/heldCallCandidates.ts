// A caller's ICE candidates from its invite until the incoming call's session
// takes them. The caller trickles its candidates right behind the invite, while
// the call window's code is still loading and no session listens: lost, they
// leave the callee's link to learn the caller's addresses from its checks alone.
import type { IceCandidateJson } from '../media/mediaEngine';
import type { EventHandlers } from '../native/events';

// Beyond what one caller's gathering makes, and beyond a few callers ringing at once, nothing more is kept.
export const HELD_CANDIDATES_PER_CALLER = 100;
export const HELD_CALLERS = 8;

const held = new Map<string, IceCandidateJson[]>();

export function heldCallCandidateEvents(): EventHandlers {
  return {
    'call-invite': ({ from_pk }) => {
      if (!from_pk) return;
      held.delete(from_pk);
      held.set(from_pk, []);
      if (held.size > HELD_CALLERS) held.delete(held.keys().next().value as string);
    },
    'call-ice': ({ from_pk, data }) => {
      const waiting = held.get(from_pk);
      if (waiting && waiting.length < HELD_CANDIDATES_PER_CALLER) waiting.push(data as IceCandidateJson);
    },
  };
}

// What came from the caller since its invite, in arrival order; holding ends.
export function takeHeldCandidates(callerPk: string): IceCandidateJson[] {
  const waiting = held.get(callerPk) ?? [];
  held.delete(callerPk);
  return waiting;
}
