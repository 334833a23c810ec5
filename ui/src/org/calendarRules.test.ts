// @vitest-environment node
import { afterEach, describe, expect, it } from 'vitest';
import type { CalendarEvent } from '../native/orgRecords';
import {
  answerOf,
  eventDateText,
  eventsOnDay,
  eventTimes,
  monthGrid,
  monthRange,
  reminderDelay,
  shiftMonth,
  timeText,
} from './calendarRules';

// POSIX names count the other way: "Etc/GMT-3" is three hours ahead of UTC.
const ZONES = { 'UTC+3': 'Etc/GMT-3', 'UTC-5': 'Etc/GMT+5' } as const;
type Zone = keyof typeof ZONES;
const originalZone = process.env.TZ;

function inZone(zone: Zone): void {
  process.env.TZ = ZONES[zone];
}

afterEach(() => {
  process.env.TZ = originalZone;
});

const calendarEvent = (id: string, start_at: string, end_at: string, fields: Partial<CalendarEvent> = {}): CalendarEvent => ({
  id,
  org_id: 'o1',
  title: id,
  is_all_day: false,
  start_at,
  end_at,
  creator_pk: 'me',
  ...fields,
});

describe('the month', () => {
  it.each([
    ['UTC+3', '2026-11-30T21:00:00.000Z', '2026-12-31T20:59:59.000Z'],
    ['UTC-5', '2026-12-01T05:00:00.000Z', '2027-01-01T04:59:59.000Z'],
  ] as const)('December 2026 in %s runs from %s to %s', (zone, from, to) => {
    inZone(zone);
    expect(monthRange({ year: 2026, month: 11 })).toEqual({ from, to });
  });

  it.each(['UTC+3', 'UTC-5'] as const)('a February has its 28 or 29 days in %s', (zone) => {
    inZone(zone);
    expect(monthRange({ year: 2028, month: 1 }).to.slice(0, 10)).toBe(zone === 'UTC+3' ? '2028-02-29' : '2028-03-01');
  });

  it('starts on Monday: a month beginning on a Sunday has six empty cells first', () => {
    const march = monthGrid({ year: 2026, month: 2 });
    expect(march.slice(0, 7)).toEqual([null, null, null, null, null, null, 1]);
    expect(march.length % 7).toBe(0);
    expect(march.filter((cell) => cell !== null)).toHaveLength(31);
    expect(march.at(-1)).toBeNull();
  });

  it('fills exactly four rows for a non-leap February that begins on a Monday', () => {
    expect(monthGrid({ year: 2027, month: 1 })).toEqual(Array.from({ length: 28 }, (_, index) => index + 1));
  });

  it.each([
    [{ year: 2027, month: 0 }, -1, { year: 2026, month: 11 }],
    [{ year: 2026, month: 11 }, 1, { year: 2027, month: 0 }],
    [{ year: 2026, month: 5 }, 1, { year: 2026, month: 6 }],
  ])('moves from %o by %i to %o', (from, by, to) => {
    expect(shiftMonth(from, by)).toEqual(to);
  });
});

describe('the events of a day', () => {
  // 23:00 to 01:00 in UTC+3; 15:00 to 17:00 in UTC-5.
  const lateEvening = calendarEvent('late', '2026-12-10T20:00:00.000Z', '2026-12-10T22:00:00.000Z');
  const allDay = calendarEvent('allday', '2026-12-10T00:00:00.000Z', '2026-12-10T23:59:59.000Z', { is_all_day: true });
  const holidays = calendarEvent('holidays', '2026-12-10T00:00:00.000Z', '2026-12-12T23:59:59.000Z', { is_all_day: true });
  const events = [lateEvening, allDay, holidays];
  const idsOn = (day: number) => eventsOnDay(events, 2026, 11, day).map((event) => event.id);

  it.each([
    ['UTC+3', 9, []],
    ['UTC+3', 10, ['late', 'allday', 'holidays']],
    ['UTC+3', 11, ['late', 'holidays']],
    ['UTC+3', 12, ['holidays']],
    ['UTC+3', 13, []],
    ['UTC-5', 9, []],
    ['UTC-5', 10, ['late', 'allday', 'holidays']],
    ['UTC-5', 11, ['holidays']],
    ['UTC-5', 12, ['holidays']],
    ['UTC-5', 13, []],
  ] as const)('in %s day %i shows %o', (zone, day, ids) => {
    inZone(zone);
    expect(idsOn(day)).toEqual(ids);
  });

  it.each([
    ['UTC+3', '23:00 01:00', '10 декабря 2026 г.'],
    ['UTC-5', '15:00 17:00', '10 декабря 2026 г.'],
  ] as const)('in %s a timed event reads %s and an all-day one keeps its UTC date %s', (zone, times, date) => {
    inZone(zone);
    expect(`${timeText(lateEvening.start_at)} ${timeText(lateEvening.end_at)}`).toBe(times);
    expect(eventDateText(allDay)).toBe(date);
  });
});

describe('the times a new event sends', () => {
  it.each(['UTC+3', 'UTC-5'] as const)('an all-day event spans its dates in UTC in %s', (zone) => {
    inZone(zone);
    expect(
      eventTimes({ allDay: true, startDate: '2026-12-10', startTime: '09:00', endDate: '2026-12-10', endTime: '10:00' }),
    ).toEqual({
      start_at: '2026-12-10T00:00:00.000Z',
      end_at: '2026-12-10T23:59:59.000Z',
    });
  });

  it.each([
    ['UTC+3', '2026-12-10T06:00:00.000Z', '2026-12-10T21:30:00.000Z'],
    ['UTC-5', '2026-12-10T14:00:00.000Z', '2026-12-11T05:30:00.000Z'],
  ] as const)('a timed event is read in local time in %s', (zone, start_at, end_at) => {
    inZone(zone);
    expect(
      eventTimes({ allDay: false, startDate: '2026-12-10', startTime: '09:00', endDate: '2026-12-11', endTime: '00:30' }),
    ).toEqual({
      start_at,
      end_at,
    });
  });
});

describe('reminders', () => {
  const now = Date.parse('2026-12-17T12:00:00.000Z');
  const minutes = (count: number) => count * 60_000;
  const startingIn = (ms: number, fields: Partial<CalendarEvent> = {}) =>
    calendarEvent('e', new Date(now + ms).toISOString(), new Date(now + ms + minutes(60)).toISOString(), fields);

  it.each([
    ['15 minutes', minutes(15), minutes(5)],
    ['exactly 10 minutes', minutes(10), 0],
    ['5 minutes', minutes(5), null],
    ['7 days and 10 minutes', minutes(7 * 24 * 60 + 10), minutes(7 * 24 * 60)],
    ['7 days and 11 minutes', minutes(7 * 24 * 60 + 11), null],
    ['8 days', minutes(8 * 24 * 60), null],
  ])('an event starting in %s is reminded of after %o ms', (_, startsIn, delay) => {
    expect(reminderDelay(startingIn(startsIn), now)).toBe(delay);
  });

  it('plans none for an all-day event or an unreadable start', () => {
    expect(reminderDelay(startingIn(minutes(60), { is_all_day: true }), now)).toBeNull();
    expect(reminderDelay({ is_all_day: false, start_at: 'soon' }, now)).toBeNull();
  });
});

describe('answers', () => {
  it.each([
    ['accepted', '✅ Принято', '#38a169', '✅'],
    ['declined', '❌ Отклонено', '#c0392b', '❌'],
    ['tentative', '❓ Под вопросом', '#d69e2e', '❓'],
    ['pending', '⏳ Ожидает', '#718096', '⏳'],
    ['none', '—', '#718096', '⏳'],
    ['toString', '—', '#718096', '⏳'],
    [null, '—', '#718096', '⏳'],
  ])('%s shows %s', (status, label, colour, icon) => {
    expect(answerOf(status)).toEqual({ label, colour, icon });
  });
});
