// A list whose items are one Tab stop: the arrow keys (and Home/End) move the
// focus between the items, the item last focused is the one Tab comes back to,
// and Enter or Space on an item that is no button of its own clicks it. The items
// are the container's elements that match `items`; their tabindex is this hook's.
import { useLayoutEffect, useRef, type FocusEvent, type KeyboardEvent, type RefObject } from 'react';

export interface RovingOptions {
  items: string;
  orientation?: 'vertical' | 'horizontal';
  // The item Tab reaches before any was focused.
  start?: 'first' | 'last';
  // Whether Enter and Space click the focused item.
  activates?: boolean;
}

export interface RovingList<T extends HTMLElement> {
  ref: RefObject<T | null>;
  onFocus(event: FocusEvent<T>): void;
  onKeyDown(event: KeyboardEvent<T>): void;
}

const KEYS = {
  vertical: { previous: 'ArrowUp', next: 'ArrowDown' },
  horizontal: { previous: 'ArrowLeft', next: 'ArrowRight' },
};

// `shared` is the container's ref when another hook needs it too.
export function useRovingFocus<T extends HTMLElement>(
  { items, orientation = 'vertical', start = 'first', activates = true }: RovingOptions,
  shared?: RefObject<T | null>,
): RovingList<T> {
  const own = useRef<T>(null);
  const container = shared ?? own;
  const current = useRef<HTMLElement | null>(null);
  const list = () => Array.from(container.current?.querySelectorAll<HTMLElement>(items) ?? []);

  // After every render: exactly one item is a Tab stop.
  useLayoutEffect(() => {
    const all = list();
    if (all.length === 0) return;
    const stop =
      current.current && all.includes(current.current) ? current.current : start === 'first' ? all[0] : all[all.length - 1];
    for (const item of all) item.tabIndex = item === stop ? 0 : -1;
  });

  const onFocus = (event: FocusEvent<T>) => {
    const item = (event.target as HTMLElement).closest<HTMLElement>(items);
    if (!item || !list().includes(item)) return;
    current.current = item;
    for (const other of list()) other.tabIndex = other === item ? 0 : -1;
  };

  const onKeyDown = (event: KeyboardEvent<T>) => {
    const all = list();
    const at = all.indexOf(event.target as HTMLElement);
    if (at < 0) return;
    const keys = KEYS[orientation];
    let next = -1;
    if (event.key === keys.next) next = Math.min(at + 1, all.length - 1);
    else if (event.key === keys.previous) next = Math.max(at - 1, 0);
    else if (event.key === 'Home') next = 0;
    else if (event.key === 'End') next = all.length - 1;
    else if (activates && (event.key === 'Enter' || event.key === ' ') && all[at].tagName !== 'BUTTON') {
      event.preventDefault();
      all[at].click();
      return;
    }
    if (next < 0) return;
    event.preventDefault();
    all[next].focus();
  };

  return { ref: container, onFocus, onKeyDown };
}
