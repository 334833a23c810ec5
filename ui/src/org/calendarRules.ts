// The calendar's pure rules: the month's range and grid, the events of a day,
// the invitation answers, the times shown and sent, and when a reminder is due.
// Timed events are placed by local time; all-day events by their UTC calendar
// date, so a one-day event shows on one day in every time zone.
import type { CalendarEvent } from '../native/orgRecords';

export const MONTH_NAMES = [
  'Январь',
  'Февраль',
  'Март',
  'Апрель',
  'Май',
  'Июнь',
  'Июль',
  'Август',
  'Сентябрь',
  'Октябрь',
  'Ноябрь',
  'Декабрь',
] as const;
export const WEEKDAY_HEADS = ['Пн', 'Вт', 'Ср', 'Чт', 'Пт', 'Сб', 'Вс'] as const;

export interface Month {
  year: number;
  // 0 for January, as Date counts.
  month: number;
}

export function shiftMonth({ year, month }: Month, by: number): Month {
  const moved = new Date(year, month + by, 1);
  return { year: moved.getFullYear(), month: moved.getMonth() };
}

// From the first day's 00:00:00 to the last day's 23:59:59, local time, as UTC texts.
export function monthRange({ year, month }: Month): { from: string; to: string } {
  return {
    from: new Date(year, month, 1, 0, 0, 0).toISOString(),
    to: new Date(year, month + 1, 0, 23, 59, 59).toISOString(),
  };
}

// The cells of the month, Monday first: null for the empty ones before the first
// day and after the last, then the day numbers, filled to whole weeks.
export function monthGrid({ year, month }: Month): Array<number | null> {
  const leading = (new Date(year, month, 1).getDay() + 6) % 7;
  const days = new Date(year, month + 1, 0).getDate();
  const cells: Array<number | null> = Array.from({ length: leading }, () => null);
  for (let day = 1; day <= days; day++) cells.push(day);
  while (cells.length % 7 !== 0) cells.push(null);
  return cells;
}

const pad = (value: number) => String(value).padStart(2, '0');

// "2026-12-17" of a local calendar day.
export const dayKey = (year: number, month: number, day: number) => `${year}-${pad(month + 1)}-${pad(day)}`;

// The events that touch the local day, in the list's order.
export function eventsOnDay(events: readonly CalendarEvent[], year: number, month: number, day: number): CalendarEvent[] {
  const key = dayKey(year, month, day);
  const dayStart = new Date(year, month, day, 0, 0, 0).getTime();
  const dayEnd = new Date(year, month, day, 23, 59, 59).getTime();
  return events.filter((event) =>
    event.is_all_day
      ? event.start_at.slice(0, 10) <= key && key <= event.end_at.slice(0, 10)
      : Date.parse(event.start_at) <= dayEnd && Date.parse(event.end_at) >= dayStart,
  );
}

export function sortedByStart(events: readonly CalendarEvent[]): CalendarEvent[] {
  return [...events].sort((a, b) => (a.start_at < b.start_at ? -1 : a.start_at > b.start_at ? 1 : 0));
}

// Hours and minutes of local time.
export function timeText(iso: string): string {
  const moment = new Date(iso);
  return `${pad(moment.getHours())}:${pad(moment.getMinutes())}`;
}

// "17 декабря 2026 г." of a local day.
export const longDayText = (moment: Date) =>
  moment.toLocaleDateString('ru-RU', { day: 'numeric', month: 'long', year: 'numeric' });

// The long date an event starts on; an all-day event's is its UTC date.
export const eventDateText = (event: Pick<CalendarEvent, 'start_at' | 'is_all_day'>) =>
  new Date(event.start_at).toLocaleDateString('ru-RU', {
    day: 'numeric',
    month: 'long',
    year: 'numeric',
    ...(event.is_all_day ? { timeZone: 'UTC' } : {}),
  });

export const eventTimesText = (event: Pick<CalendarEvent, 'start_at' | 'end_at'>) =>
  `${timeText(event.start_at)} – ${timeText(event.end_at)}`;

export interface Answer {
  label: string;
  colour: string;
  icon: string;
}

const ANSWERS: Readonly<Record<string, Answer>> = {
  accepted: { label: '✅ Принято', colour: '#38a169', icon: '✅' },
  declined: { label: '❌ Отклонено', colour: '#c0392b', icon: '❌' },
  tentative: { label: '❓ Под вопросом', colour: '#d69e2e', icon: '❓' },
  pending: { label: '⏳ Ожидает', colour: '#718096', icon: '⏳' },
};
const NO_ANSWER: Answer = { label: '—', colour: '#718096', icon: '⏳' };

export function answerOf(status: string | null | undefined): Answer {
  return (status && Object.hasOwn(ANSWERS, status) && ANSWERS[status]) || NO_ANSWER;
}

export const RSVP_CHOICES = [
  { status: 'accepted', label: '✅ Принять', colour: '#38a169' },
  { status: 'tentative', label: '❓ Возможно', colour: '#d69e2e' },
  { status: 'declined', label: '❌ Отклонить', colour: '#c0392b' },
] as const;

export interface EventTimes {
  allDay: boolean;
  startDate: string;
  startTime: string;
  endDate: string;
  endTime: string;
}

// What the new-event dialog sends: an all-day event spans its dates in UTC, a
// timed one is read in local time; both as UTC texts with milliseconds.
export function eventTimes(times: EventTimes): { start_at: string; end_at: string } {
  if (times.allDay) return { start_at: `${times.startDate}T00:00:00.000Z`, end_at: `${times.endDate}T23:59:59.000Z` };
  return { start_at: localMoment(times.startDate, times.startTime), end_at: localMoment(times.endDate, times.endTime) };
}

function localMoment(date: string, time: string): string {
  const [year, month, day] = date.split('-').map(Number);
  const [hours, minutes] = time.split(':').map(Number);
  return new Date(year, month - 1, day, hours, minutes).toISOString();
}

export const REMINDER_LEAD_MS = 10 * 60 * 1000;
// A timer further out waits for the calendar's next load.
export const REMINDER_HORIZON_MS = 7 * 24 * 60 * 60 * 1000;

// In how many milliseconds a timed event's reminder is due; null when there is
// none to plan now: all-day, too late already, or beyond the horizon.
export function reminderDelay(event: Pick<CalendarEvent, 'is_all_day' | 'start_at'>, nowMs: number): number | null {
  if (event.is_all_day) return null;
  const delay = Date.parse(event.start_at) - REMINDER_LEAD_MS - nowMs;
  return Number.isFinite(delay) && delay >= 0 && delay <= REMINDER_HORIZON_MS ? delay : null;
}

// A calendar day "2026-12-17" as the page writes dates, "17.12.2026".
export function dayText(day: string): string {
  const [year, month, date] = day.split('-');
  return date && month && year ? `${date}.${month}.${year}` : day;
}

// "17.12.2026" (or "7.2.2027") as "2026-12-17"; null for a text that is no day of the calendar.
export function dayFromText(text: string): string | null {
  const parts = /^(\d{1,2})\.(\d{1,2})\.(\d{4})$/.exec(text.trim());
  if (!parts) return null;
  const [date, month, year] = [Number(parts[1]), Number(parts[2]), Number(parts[3])];
  const moment = new Date(Date.UTC(year, month - 1, date));
  if (moment.getUTCFullYear() !== year || moment.getUTCMonth() !== month - 1 || moment.getUTCDate() !== date) return null;
  return dayKey(year, month - 1, date);
}
