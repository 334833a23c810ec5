// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { dayLabel, groupByDay } from './dayGroups';

const at = (year: number, month: number, day: number, hour = 12, minute = 0) =>
  Math.floor(new Date(year, month - 1, day, hour, minute).getTime() / 1000);

describe('day labels', () => {
  const now = new Date(2026, 2, 10, 8, 0); // 10 March 2026, 08:00
  const cases: Array<[string, number, string]> = [
    ['earlier today', at(2026, 3, 10, 0, 5), 'Сегодня'],
    ['23:00 yesterday is yesterday, though under 24 h ago', at(2026, 3, 9, 23, 0), 'Вчера'],
    ['00:30 yesterday', at(2026, 3, 9, 0, 30), 'Вчера'],
    ['two days back, only 33 h ago', at(2026, 3, 8, 23, 0), '8 марта'],
    ['another year carries the year', at(2025, 12, 31, 23, 59), '31 декабря 2025 г.'],
  ];
  for (const [name, time, label] of cases) it(name, () => expect(dayLabel(time, now)).toBe(label));

  it('calls the first of January yesterday on the second', () => {
    expect(dayLabel(at(2026, 1, 1, 22), new Date(2026, 0, 2, 1))).toBe('Вчера');
    expect(dayLabel(at(2025, 12, 31, 22), new Date(2026, 0, 1, 1))).toBe('Вчера');
  });
});

describe('grouping by calendar date', () => {
  it('keeps one group per date across midnight and years, in order of first occurrence', () => {
    const now = new Date(2026, 0, 1, 0, 30);
    const items = [
      { id: 1, t: at(2025, 3, 5, 10) },
      { id: 2, t: at(2025, 12, 31, 23, 50) },
      { id: 3, t: at(2026, 1, 1, 0, 10) },
      { id: 4, t: at(2025, 12, 31, 12) },
      { id: 5, t: at(2024, 3, 5, 10) },
    ];
    const groups = groupByDay(items, (item) => item.t, now);
    expect(groups.map((group) => [group.label, group.items.map((item) => item.id)])).toEqual([
      ['5 марта 2025 г.', [1]],
      ['Вчера', [2, 4]],
      ['Сегодня', [3]],
      ['5 марта 2024 г.', [5]],
    ]);
  });
});
