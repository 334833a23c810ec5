// The meeting reminders of the page: one pending timer per event, ten minutes
// before a timed event's start, planned for what the store knows of. Timers live
// in the page's memory only and are planned again whenever the calendar loads.
import type { CalendarEvent } from '../native/orgRecords';
import { notifyDesktop } from '../notify/desktopNotification';
import { reminderDelay } from './calendarRules';

export const REMINDER_TITLE = '📅 Встреча через 10 минут';

const pending = new Map<string, ReturnType<typeof setTimeout>>();

export function cancelMeetingReminder(eventId: string): void {
  clearTimeout(pending.get(eventId));
  pending.delete(eventId);
}

// Replaces the event's pending reminder; an event made all-day, moved into the
// past or beyond the horizon keeps none.
export function scheduleMeetingReminder(event: CalendarEvent): void {
  cancelMeetingReminder(event.id);
  const delay = reminderDelay(event, Date.now());
  if (delay === null) return;
  pending.set(
    event.id,
    setTimeout(() => {
      pending.delete(event.id);
      void notifyDesktop(REMINDER_TITLE, event.title);
    }, delay),
  );
}
