// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { formatListTime } from './formatListTime';

const now = new Date(2023, 10, 14, 18, 30);
const seconds = (date: Date) => date.getTime() / 1000;

describe('formatListTime', () => {
  it.each([
    [new Date(2023, 10, 14, 0, 5), '00:05'],
    [new Date(2023, 10, 14, 16, 3), '16:03'],
    [new Date(2023, 10, 13, 23, 59), 'пн'],
    [new Date(2023, 10, 8, 18, 31), 'ср'],
    [new Date(2023, 10, 7, 18, 30), '7 нояб.'],
    [new Date(2022, 0, 2, 12, 0), '2 янв.'],
  ])('shows %s as %s', (time, shown) => {
    expect(formatListTime(seconds(time), now)).toBe(shown);
  });
});
