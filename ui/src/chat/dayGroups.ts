// Messages are grouped by the calendar date of the user's own time zone.
import { dateFormat } from '../kit/dateFormats';

export interface DayGroup<T> {
  key: string;
  label: string;
  items: T[];
}

function localDate(date: Date): string {
  return `${date.getFullYear()}-${date.getMonth() + 1}-${date.getDate()}`;
}

export function dayKey(timestampSeconds: number): string {
  return localDate(new Date(timestampSeconds * 1000));
}

export function dayLabel(timestampSeconds: number, now: Date): string {
  const day = new Date(timestampSeconds * 1000);
  const key = localDate(day);
  if (key === localDate(now)) return 'Сегодня';
  const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1);
  if (key === localDate(yesterday)) return 'Вчера';
  const withYear = day.getFullYear() !== now.getFullYear();
  return dateFormat(
    'ru-RU',
    withYear ? { day: 'numeric', month: 'long', year: 'numeric' } : { day: 'numeric', month: 'long' },
  ).format(day);
}

// Groups in the order their date first occurs; every item of a date joins its group.
export function groupByDay<T>(items: readonly T[], timeOf: (item: T) => number, now: Date): DayGroup<T>[] {
  const groups = new Map<string, DayGroup<T>>();
  for (const item of items) {
    const key = dayKey(timeOf(item));
    let group = groups.get(key);
    if (!group) {
      group = { key, label: dayLabel(timeOf(item), now), items: [] };
      groups.set(key, group);
    }
    group.items.push(item);
  }
  return [...groups.values()];
}
