import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { NewCalendarEvent } from '../native/orgRecords';
import { dayFromText, dayText } from './calendarRules';
import { NewCalendarEventDialog } from './NewCalendarEventDialog';

afterEach(cleanup);

describe('days as the page writes them', () => {
  it.each([
    ['17.12.2026', '2026-12-17'],
    ['7.2.2027', '2027-02-07'],
    [' 29.02.2028 ', '2028-02-29'],
    ['29.02.2027', null],
    ['31.04.2027', null],
    ['12/17/2026', null],
    ['2026-12-17', null],
    ['00.01.2027', null],
    ['1.13.2027', null],
  ])('reads %j as %j', (text, day) => expect(dayFromText(text)).toBe(day));

  it('writes a day with the date first', () => expect(dayText('2026-03-08')).toBe('08.03.2026'));
});

describe('the new event dialog', () => {
  function open() {
    const onCreate = vi.fn<(payload: NewCalendarEvent) => Promise<void>>(async () => {});
    render(<NewCalendarEventDialog members={[]} defaultDate="2026-12-17" onCreate={onCreate} onClose={() => {}} />);
    fireEvent.change(screen.getByLabelText('Название'), { target: { value: 'Сдача' } });
    fireEvent.click(screen.getByText('Весь день'));
    return onCreate;
  }
  const startField = () => screen.getByLabelText('Начало: дата') as HTMLInputElement;

  it('shows the dates day first and creates with a day typed that way', () => {
    const onCreate = open();
    expect([startField().value, (screen.getByLabelText('Конец: дата') as HTMLInputElement).value]).toEqual([
      '17.12.2026',
      '17.12.2026',
    ]);
    fireEvent.change(startField(), { target: { value: '01.02.2027' } });
    fireEvent.change(screen.getByLabelText('Конец: дата'), { target: { value: '02.02.2027' } });
    fireEvent.click(screen.getByText('Создать'));
    expect(onCreate.mock.calls[0][0]).toMatchObject({
      start_at: '2027-02-01T00:00:00.000Z',
      end_at: '2027-02-02T23:59:59.000Z',
    });
  });

  it('keeps the last day when the text is no day, and shows it again on leaving the field', () => {
    const onCreate = open();
    fireEvent.change(startField(), { target: { value: '31.02.2027' } });
    expect(startField().value).toBe('31.02.2027');
    fireEvent.blur(startField());
    expect(startField().value).toBe('17.12.2026');
    fireEvent.click(screen.getByText('Создать'));
    expect(onCreate.mock.calls[0][0]).toMatchObject({ start_at: '2026-12-17T00:00:00.000Z' });
  });
});
