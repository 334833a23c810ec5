// The message list's one Tab stop and its keys, over a list that renders only
// the rows near the view: the arrows (and Home/End) move the focus between the
// messages, the message last focused is the one Tab comes back to (before any,
// the newest). The list keeps the stop's row rendered wherever it is scrolled
// (`stopIndex`), and a key that moves past the rendered rows names the message
// first and focuses it once its row is there.
import { useLayoutEffect, useMemo, useRef, useState, type FocusEvent, type KeyboardEvent } from 'react';
import { isFocusableEntry, type ListEntry } from './listEntries';

const ITEM = '.message-item';

export function useMessageFocus(entries: readonly ListEntry[]) {
  const [chosenId, setChosenId] = useState<number | null>(null);
  const pending = useRef<number | null>(null);
  const elements = useRef(new Map<number, HTMLElement>());

  // The rows the keys walk through, and each one's place among them by message id.
  const { focusable, positionOf } = useMemo(() => {
    const rows = entries.flatMap((entry, index) => (isFocusableEntry(entry) ? [index] : []));
    const places = new Map<number, number>();
    rows.forEach((row, position) => {
      const entry = entries[row];
      if (entry.kind === 'message') places.set(entry.message.id, position);
    });
    return { focusable: rows, positionOf: places };
  }, [entries]);
  const idAt = (index: number) => {
    const entry = entries[index];
    return entry?.kind === 'message' ? entry.message.id : undefined;
  };
  const chosenPosition = chosenId === null ? undefined : positionOf.get(chosenId);
  const stopPosition = chosenPosition ?? focusable.length - 1;
  const stopIndex = stopPosition >= 0 ? focusable[stopPosition] : undefined;
  const stopId = stopIndex === undefined ? undefined : idAt(stopIndex);

  // After every render: exactly one rendered item is a Tab stop. Written to the
  // elements, not rendered: a stop that moves renders no row again.
  useLayoutEffect(() => {
    for (const [id, element] of elements.current) element.tabIndex = id === stopId ? 0 : -1;
  });

  // A message named by a key is focused once its row has rendered.
  useLayoutEffect(() => {
    if (pending.current === null) return;
    const element = elements.current.get(pending.current);
    if (!element) return;
    pending.current = null;
    element.focus();
  });

  const track = (id: number) => (element: HTMLElement | null) => {
    if (element) elements.current.set(id, element);
    else elements.current.delete(id);
  };

  const idOf = (element: Element | null) => {
    for (const [id, tracked] of elements.current) if (tracked === element) return id;
    return undefined;
  };

  const onFocus = (event: FocusEvent<HTMLElement>) => {
    const id = idOf((event.target as HTMLElement).closest(ITEM));
    if (id !== undefined) setChosenId(id);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    const target = event.target as HTMLElement;
    if (!target.matches(ITEM)) return;
    const targetId = idOf(target);
    const at = targetId === undefined ? undefined : positionOf.get(targetId);
    if (at === undefined) return;
    let next = -1;
    if (event.key === 'ArrowDown') next = Math.min(at + 1, focusable.length - 1);
    else if (event.key === 'ArrowUp') next = Math.max(at - 1, 0);
    else if (event.key === 'Home') next = 0;
    else if (event.key === 'End') next = focusable.length - 1;
    if (next < 0) return;
    event.preventDefault();
    const id = idAt(focusable[next]);
    if (id === undefined) return;
    const element = elements.current.get(id);
    if (element) {
      element.focus();
    } else {
      pending.current = id;
      setChosenId(id);
    }
  };

  return { stopIndex, track, onFocus, onKeyDown };
}
