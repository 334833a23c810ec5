// The virtual list under the open chat's messages: which rows are rendered
// (those near the view, eight beyond each edge, and the rows the list keeps
// wherever it stands) and where each one goes. The rows start below what stands
// above them in the list (the button for older pages, the placeholder), whose
// height changes as it comes and goes and with the text's size.
import { defaultRangeExtractor, observeElementRect, useVirtualizer, type Range } from '@tanstack/react-virtual';
import { useCallback, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import type { ListEntry } from './listEntries';

// What a row is thought to take before it is measured; rows the user never
// came near keep it.
const DAY_ROW_PX = 40;
const MESSAGE_ROW_PX = 72;
// Rows rendered beyond each edge of the view, so that a scroll shows rows already laid out.
const OVERSCAN_ROWS = 8;

// A list not laid out yet (no height) is taken as tall as the window, so that
// its rows are there when it gets its size rather than one frame later.
const observeListRect: typeof observeElementRect = (instance, report) =>
  observeElementRect(instance, (rect) => report(rect.height > 0 ? rect : { width: rect.width, height: window.innerHeight }));

export function useVirtualRows(
  entries: readonly ListEntry[],
  listRef: RefObject<HTMLDivElement | null>,
  kept: readonly (number | undefined)[],
) {
  const headRef = useRef<HTMLDivElement>(null);
  const rowsElement = useRef<HTMLDivElement | null>(null);
  const [rowsTop, setRowsTop] = useState(0);
  useLayoutEffect(() => {
    const head = headRef.current;
    const measure = () => setRowsTop(rowsElement.current?.offsetTop ?? 0);
    measure();
    if (!head || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(head);
    return () => observer.disconnect();
  }, []);

  const [first, second, third] = kept;
  const rangeExtractor = useCallback(
    (range: Range) => {
      const indexes = new Set(defaultRangeExtractor(range));
      for (const index of [first, second, third]) if (index !== undefined) indexes.add(index);
      return [...indexes].sort((a, b) => a - b);
    },
    [first, second, third],
  );
  const virtualizer = useVirtualizer({
    count: entries.length,
    getScrollElement: () => listRef.current,
    estimateSize: useCallback((index: number) => (entries[index].kind === 'day' ? DAY_ROW_PX : MESSAGE_ROW_PX), [entries]),
    getItemKey: useCallback((index: number) => entries[index].key, [entries]),
    overscan: OVERSCAN_ROWS,
    rangeExtractor,
    observeElementRect: observeListRect,
    scrollMargin: rowsTop,
    // A scroll or a row's new size renders once with React's next batch, not at once for each.
    useFlushSync: false,
    // The rows' places are written by the list itself, without rendering them again.
    directDomUpdates: true,
    directDomUpdatesMode: 'position',
  });

  // The rows' container: the list sizes it and places the rows in it as the ref
  // is attached. A new ref each render attaches it again after every render; one
  // kept across renders made the list render again without end.
  const rowsRef = (node: HTMLDivElement | null) => {
    rowsElement.current = node;
    virtualizer.containerRef(node);
  };

  return { rows: virtualizer.getVirtualItems(), measureRow: virtualizer.measureElement, headRef, rowsRef };
}
