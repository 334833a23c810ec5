import { isWindowVisible } from '../local/visibility';

// Runs `work` every `intervalMs` while the window can be seen. A hidden window
// (closed into the tray, minimised) runs nothing; when it is shown again the
// work runs once at once and the interval starts over. Returns the stop.
export function repeatWhileVisible(work: () => void, intervalMs: number): () => void {
  let interval: ReturnType<typeof setInterval> | undefined;
  const start = () => {
    if (interval === undefined) interval = setInterval(work, intervalMs);
  };
  const pause = () => {
    clearInterval(interval);
    interval = undefined;
  };
  const onVisibility = () => {
    if (!isWindowVisible()) return pause();
    if (interval !== undefined) return;
    work();
    start();
  };
  if (isWindowVisible()) start();
  document.addEventListener('visibilitychange', onVisibility);
  return () => {
    pause();
    document.removeEventListener('visibilitychange', onVisibility);
  };
}
