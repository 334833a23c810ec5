import { clearIdleAway, isIdleAway, markIdleAway } from '../local/idleAway';

export const IDLE_TIMEOUT_MS = 300_000;

const ACTIVITY_EVENTS = ['mousemove', 'mousedown', 'keydown', 'wheel', 'touchstart'] as const;

export interface StatusAccess {
  status(): string;
  setStatus(status: string): void;
}

// After five minutes without input an "online" user becomes "away"; the next
// input brings back "online" unless the user has chosen a status since.
export function startIdleTimer({ status, setStatus }: StatusAccess): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;

  const onIdle = () => {
    if (status() !== 'online') return;
    setStatus('away');
    markIdleAway();
  };

  const restart = () => {
    clearTimeout(timer);
    timer = setTimeout(onIdle, IDLE_TIMEOUT_MS);
  };

  const onActivity = () => {
    // While the stored status has not been loaded yet it still reads "online";
    // the mark is kept for the first input after it has.
    if (isIdleAway() && status() === 'away') {
      setStatus('online');
      clearIdleAway();
    }
    restart();
  };

  for (const name of ACTIVITY_EVENTS) document.addEventListener(name, onActivity, { passive: true });
  restart();
  return () => {
    clearTimeout(timer);
    for (const name of ACTIVITY_EVENTS) document.removeEventListener(name, onActivity);
  };
}
