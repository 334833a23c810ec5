import { describe, expect, it, vi } from 'vitest';
import { clockTime, dateFormat } from './dateFormats';

describe('date formats', () => {
  const moments = [new Date(2024, 0, 5, 9, 7), new Date(2023, 11, 31, 23, 59), new Date(2024, 6, 1, 0, 0)];

  it.each([
    {
      options: { hour: '2-digit', minute: '2-digit' } as const,
      legacy: (date: Date) => date.toLocaleTimeString('ru-RU', { hour: '2-digit', minute: '2-digit' }),
    },
    {
      options: { day: 'numeric', month: 'long' } as const,
      legacy: (date: Date) => date.toLocaleDateString('ru-RU', { day: 'numeric', month: 'long' }),
    },
    {
      options: { day: 'numeric', month: 'long', hour: '2-digit', minute: '2-digit' } as const,
      legacy: (date: Date) => date.toLocaleString('ru-RU', { day: 'numeric', month: 'long', hour: '2-digit', minute: '2-digit' }),
    },
  ])('writes $options as the toLocale call with the same options does', ({ options, legacy }) => {
    for (const moment of moments) expect(dateFormat('ru-RU', options).format(moment)).toBe(legacy(moment));
  });

  it('makes one formatter per locale and options, however often it is asked', () => {
    const made = vi.spyOn(Intl, 'DateTimeFormat');
    const first = dateFormat('ru-RU', { year: 'numeric', weekday: 'short' });
    for (let time = 0; time < 50; time += 1) dateFormat('ru-RU', { year: 'numeric', weekday: 'short' }).format(new Date(time));
    expect(dateFormat('ru-RU', { year: 'numeric', weekday: 'short' })).toBe(first);
    expect(dateFormat('en-GB', { year: 'numeric', weekday: 'short' })).not.toBe(first);
    expect(made).toHaveBeenCalledTimes(2);
    made.mockRestore();
  });

  it('writes the corner time with two-digit hours and minutes', () => {
    expect(clockTime(new Date(2024, 0, 5, 9, 7))).toBe('09:07');
  });
});
