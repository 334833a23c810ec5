import { startTransition, useEffect, useState } from 'react';

// A screenful of rows and some: what the first render of a long list draws.
export const FIRST_RENDER_ROWS = 40;

// How many rows a list of rowCount may render now. A long list renders its first
// FIRST_RENDER_ROWS at once and the whole of it a frame later, as a transition:
// a thousand chats then show their first screen as soon as a few do, and
// building the rest below it neither delays that paint nor blocks input.
// Once whole, the list stays whole.
export function useRowBudget(rowCount: number): number {
  const [whole, setWhole] = useState(false);
  const long = rowCount > FIRST_RENDER_ROWS;
  useEffect(() => {
    if (whole || !long) return;
    // The frame paints the first rows; the task after it starts the rest.
    let task: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      task = setTimeout(() => startTransition(() => setWhole(true)), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(task);
    };
  }, [whole, long]);
  return whole ? Number.POSITIVE_INFINITY : FIRST_RENDER_ROWS;
}

// Hands out the budget to the list's parts in the order they are drawn.
export function rowTaker(budget: number): <T>(items: readonly T[]) => readonly T[] {
  let left = budget;
  return (items) => {
    if (left >= items.length) {
      left -= items.length;
      return items;
    }
    const shown = items.slice(0, left);
    left = 0;
    return shown;
  };
}
