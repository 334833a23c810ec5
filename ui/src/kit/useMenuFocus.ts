// A menu opened from a control or by keys: the focus moves onto its first entry,
// the arrow keys go round the entries, Esc closes it, and on closing the focus
// goes back to where it was when the menu opened. The keys it handles stop at it.
import { useEffect, useRef, type KeyboardEvent } from 'react';
import { useFocusReturn } from './useFocusReturn';

const ENTRIES = '[role^="menuitem"]:not([disabled])';

export function useMenuFocus<T extends HTMLElement>(onClose: () => void) {
  const menu = useRef<T>(null);
  useFocusReturn();

  useEffect(() => {
    // A menu is placed (and shown) by a layout pass after its first one; it takes the focus once drawn.
    const frame = requestAnimationFrame(() => menu.current?.querySelector<HTMLElement>(ENTRIES)?.focus());
    return () => cancelAnimationFrame(frame);
  }, []);

  const onKeyDown = (event: KeyboardEvent<T>) => {
    const entries = Array.from(menu.current?.querySelectorAll<HTMLElement>(ENTRIES) ?? []);
    const at = entries.indexOf(document.activeElement as HTMLElement);
    const step = { ArrowDown: 1, ArrowRight: 1, ArrowUp: -1, ArrowLeft: -1 }[event.key];
    if (event.key === 'Escape' || event.key === 'Tab') {
      event.preventDefault();
      event.stopPropagation();
      onClose();
    } else if (step !== undefined && entries.length > 0) {
      event.preventDefault();
      event.stopPropagation();
      const next = at < 0 ? (step > 0 ? 0 : entries.length - 1) : (at + step + entries.length) % entries.length;
      entries[next].focus();
    } else if (event.key === 'Home' || event.key === 'End') {
      event.preventDefault();
      entries[event.key === 'Home' ? 0 : entries.length - 1]?.focus();
    }
  };

  return { ref: menu, onKeyDown };
}
