export const NUDGE_SHAKE_MS = 600;

let pending: ReturnType<typeof setTimeout> | undefined;

// Shakes the whole page; a second nudge restarts the animation.
export function shakePage(): void {
  const { body } = document;
  clearTimeout(pending);
  body.classList.remove('nudge-shake');
  void body.offsetWidth; // forces the layout so that the animation starts again
  body.classList.add('nudge-shake');
  pending = setTimeout(() => body.classList.remove('nudge-shake'), NUDGE_SHAKE_MS);
}
