// "Typing" shown to the peer typed to: on with every keystroke, off after a
// pause, on sending, on typing to someone else, and when the composer goes.
import { useEffect, useRef } from 'react';
import { useAppStoreApi } from '../store/StoreContext';

const TYPING_IDLE_MS = 3000;
const ignore = () => {};

export function useTypingSignal() {
  const store = useAppStoreApi();
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const typingPeer = useRef<string | null>(null);

  // Ends the typing shown to the peer typed to last, and to the given one.
  const stop = (peer: string | null = null) => {
    clearTimeout(timer.current);
    timer.current = undefined;
    const typedTo = typingPeer.current;
    typingPeer.current = null;
    for (const target of new Set([typedTo, peer])) {
      if (target) store.getState().sendTyping(target, false).catch(ignore);
    }
  };

  const signal = (peer: string) => {
    // Typing on in another chat: the earlier peer still hears the end.
    if (typingPeer.current && typingPeer.current !== peer) stop();
    store.getState().sendTyping(peer, true).catch(ignore);
    clearTimeout(timer.current);
    typingPeer.current = peer;
    timer.current = setTimeout(() => stop(), TYPING_IDLE_MS);
  };

  // The end of typing still reaches the peer when the view closes.
  useEffect(
    () => () => {
      if (timer.current !== undefined) stop();
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps -- on unmount only; stop reads refs and the store, which stay
    [],
  );

  return { signal, stop };
}
