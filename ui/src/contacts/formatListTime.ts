import { clockTime, dateFormat } from '../kit/dateFormats';

const DAY_MS = 86_400_000;

// The time at the right of a list row: the hour today (24-hour, as in the
// bubbles), the weekday within a week, else the day and month.
export function formatListTime(seconds: number, now: Date = new Date()): string {
  const time = new Date(seconds * 1000);
  if (time.toDateString() === now.toDateString()) {
    return clockTime(time);
  }
  if (Math.floor((now.getTime() - time.getTime()) / DAY_MS) < 7) {
    return dateFormat('ru', { weekday: 'short' }).format(time);
  }
  return dateFormat('ru', { day: 'numeric', month: 'short' }).format(time);
}
