import { useCallback, useEffect, useRef, useState } from 'react';

export const FLASH_MS = 2000;

// A confirmation that shows for a moment ("✓" after copying or saving); each
// new flash restarts the time.
export function useFlash(durationMs = FLASH_MS): [boolean, () => void] {
  const [shown, setShown] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );
  const flash = useCallback(() => {
    if (timer.current) clearTimeout(timer.current);
    setShown(true);
    timer.current = setTimeout(() => setShown(false), durationMs);
  }, [durationMs]);
  return [shown, flash];
}
