import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CalendarEvent } from '../native/orgRecords';
import { createAppStore, type AppStore } from '../store/appStore';
import { installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { calendarEvent, org } from '../test/orgFixtures';
import { createCalendarSlice } from './calendarSlice';
import { cancelMeetingReminder, REMINDER_TITLE } from './meetingReminders';
import { orgEventHandlers } from './orgEvents';
import { createOrgSlice } from './orgSlice';

const NOW = Date.parse('2026-12-17T12:00:00.000Z');
const MINUTE = 60_000;
const FROM = '2026-12-01T00:00:00.000Z';
const TO = '2026-12-31T23:59:59.000Z';

let bridge: FakeBridge;
let store: AppStore;
const state = () => store.getState();
const ids = () => state().calendarEvents.map((event) => event.id);
const at = (ms: number) => new Date(NOW + ms).toISOString();
const timed = (id: string, startsIn: number, fields: Partial<CalendarEvent> = {}) =>
  calendarEvent(id, { start_at: at(startsIn), end_at: at(startsIn + 60 * MINUTE), ...fields });
type CalendarEventName = 'org-calendar-created' | 'org-calendar-updated' | 'org-calendar-deleted' | 'org-calendar-rsvp';
const deliver = (event: CalendarEventName, payload: unknown) => (orgEventHandlers(store)[event] as (p: unknown) => void)(payload);
const reminders = () => bridge.callsOf('plugin:notification|notify');

// Lets the timers due by then fire and the notification's module load.
async function passMinutes(count: number) {
  await vi.advanceTimersByTimeAsync(count * MINUTE);
  await vi.dynamicImportSettled();
  await settle();
}

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
  bridge = installFakeBridge()
    .answer('server_get_org_teams', [])
    .answer('server_list_org_members', [])
    .answer('plugin:notification|notify', null)
    .answer('server_list_org_calendar', []);
  store = createAppStore([createOrgSlice, createCalendarSlice]);
  state().setIdentity({ public_key: 'my-key', nickname: 'Алиса' } as never);
  state().setActiveOrg(org('o1'));
});

afterEach(() => {
  for (const event of state().calendarEvents) cancelMeetingReminder(event.id);
  vi.useRealTimers();
});

describe('meeting reminders', () => {
  it('reminds ten minutes before a timed event, and of none too close, too far or all-day', async () => {
    bridge.answer('server_list_org_calendar', [
      timed('soon', 15 * MINUTE, { title: 'Планёрка' }),
      timed('close', 5 * MINUTE),
      timed('far', 8 * 24 * 60 * MINUTE),
      timed('allday', 15 * MINUTE, { is_all_day: true }),
    ]);
    await state().loadOrgCalendar('o1', FROM, TO);
    expect(bridge.callsOf('server_list_org_calendar')).toEqual([{ orgId: 'o1', from: FROM, to: TO }]);
    await passMinutes(4);
    expect(reminders()).toEqual([]);
    await passMinutes(1);
    expect(reminders()).toEqual([{ title: REMINDER_TITLE, body: 'Планёрка' }]);
    await passMinutes(9 * 24 * 60);
    expect(reminders()).toHaveLength(1);
  });

  it('plans a far event once a later load brings it within seven days', async () => {
    const conference = timed('conf', (7 * 24 * 60 + 30) * MINUTE, { title: 'Конференция' });
    bridge.answer('server_list_org_calendar', [conference]);
    await state().loadOrgCalendar('o1', FROM, TO);
    await passMinutes(60);
    await state().loadOrgCalendar('o1', FROM, TO);
    await passMinutes(7 * 24 * 60 - 40 - 1);
    expect(reminders()).toEqual([]);
    await passMinutes(1);
    expect(reminders()).toEqual([{ title: REMINDER_TITLE, body: 'Конференция' }]);
  });

  it('replaces the reminder of a moved event, cancels it when the event turns all-day or is deleted', async () => {
    bridge.answer('server_list_org_calendar', [
      timed('moved', 20 * MINUTE),
      timed('allday', 20 * MINUTE),
      timed('gone', 20 * MINUTE),
    ]);
    await state().loadOrgCalendar('o1', FROM, TO);
    deliver('org-calendar-updated', timed('moved', 40 * MINUTE, { title: 'позже' }));
    deliver('org-calendar-updated', timed('allday', 20 * MINUTE, { is_all_day: true }));
    deliver('org-calendar-deleted', { event_id: 'gone' });
    await passMinutes(29);
    expect(reminders()).toEqual([]);
    await passMinutes(1);
    expect(reminders()).toEqual([{ title: REMINDER_TITLE, body: 'позже' }]);
    expect(ids()).toEqual(['allday', 'moved']);
  });

  it('drops the reminder of an event that a reload of its month no longer lists', async () => {
    bridge.answer('server_list_org_calendar', [timed('kept', 20 * MINUTE), timed('vanished', 20 * MINUTE)]);
    await state().loadOrgCalendar('o1', FROM, TO);
    bridge.answer('server_list_org_calendar', [timed('kept', 20 * MINUTE)]);
    await state().loadOrgCalendar('o1', FROM, TO);
    await passMinutes(10);
    expect(reminders().map((reminder) => reminder.body)).toEqual(['event kept']);
  });
});

describe('the calendar events', () => {
  beforeEach(async () => {
    bridge.answer('server_list_org_calendar', [timed('b', 120 * MINUTE), timed('a', 60 * MINUTE, { creator_pk: 'peer-key' })]);
    await state().loadOrgCalendar('o1', FROM, TO);
  });

  it('keeps a created event once, in order of its start, also when its live event comes first', async () => {
    const created = timed('c', 90 * MINUTE);
    deliver('org-calendar-created', created);
    bridge.answer('server_create_org_calendar_event', created);
    const payload = {
      title: 'c',
      description: '',
      location: '',
      is_all_day: false,
      start_at: created.start_at,
      end_at: created.end_at,
      attendee_pks: ['peer-key'],
    };
    await expect(state().createOrgCalendarEvent('o1', payload)).resolves.toEqual(created);
    expect(bridge.callsOf('server_create_org_calendar_event')).toEqual([{ orgId: 'o1', payload }]);
    expect(ids()).toEqual(['a', 'c', 'b']);
    deliver('org-calendar-created', timed('other', 0, { org_id: 'o2' }));
    expect(ids()).toEqual(['a', 'c', 'b']);
  });

  it('sets the own answer on success and leaves everything as it was on a refusal', async () => {
    bridge.fail('server_rsvp_org_calendar_event', 'event not found');
    await expect(state().rsvpOrgCalendarEvent('o1', 'a', 'declined')).rejects.toBe('event not found');
    bridge.fail('server_delete_org_calendar_event', 'forbidden');
    await expect(state().deleteOrgCalendarEvent('o1', 'a')).rejects.toBe('forbidden');
    bridge.fail('server_create_org_calendar_event', 'an event needs a title');
    await expect(state().createOrgCalendarEvent('o1', {} as never)).rejects.toBe('an event needs a title');
    expect(ids()).toEqual(['a', 'b']);
    expect(state().calendarEvents[0].my_status).toBe('accepted');

    bridge.answer('server_rsvp_org_calendar_event', null);
    await state().rsvpOrgCalendarEvent('o1', 'a', 'tentative');
    expect(bridge.callsOf('server_rsvp_org_calendar_event').at(-1)).toEqual({ orgId: 'o1', eventId: 'a', status: 'tentative' });
    expect(state().calendarEvents[0]).toMatchObject({
      my_status: 'tentative',
      attendees: [{ event_id: 'a', user_pk: 'my-key', status: 'tentative' }],
    });
  });

  it("shows another member's live answer without touching the own one", () => {
    deliver('org-calendar-rsvp', { event_id: 'a', user_pk: 'peer-key', status: 'declined' });
    deliver('org-calendar-rsvp', { event_id: 'a', user_pk: 'peer-key', status: 'accepted' });
    expect(state().calendarEvents[0]).toMatchObject({
      my_status: 'accepted',
      attendees: [{ event_id: 'a', user_pk: 'peer-key', status: 'accepted' }],
    });
  });

  it('keeps the list when a load fails and drops an answer for another organisation', async () => {
    bridge.fail('server_list_org_calendar', 'Not connected');
    await expect(state().loadOrgCalendar('o1', FROM, TO)).rejects.toBe('Not connected');
    bridge.answer('server_list_org_calendar', [timed('x', 0)]);
    const load = state().loadOrgCalendar('o1', FROM, TO);
    state().setActiveOrg(org('o2'));
    await load;
    expect(ids()).toEqual(['a', 'b']);
  });
});

describe('changing an event', () => {
  beforeEach(async () => {
    bridge.answer('server_list_org_calendar', [timed('a', 60 * MINUTE), timed('b', 120 * MINUTE)]);
    await state().loadOrgCalendar('o1', FROM, TO);
  });

  it('puts the answer in the event’s place and plans its reminder for the new start', async () => {
    const moved = timed('a', 180 * MINUTE, { title: 'позже' });
    bridge.answer('server_update_org_calendar_event', moved);
    await expect(state().updateOrgCalendarEvent('o1', 'a', { start_at: moved.start_at })).resolves.toEqual(moved);
    expect(bridge.callsOf('server_update_org_calendar_event')).toEqual([
      { orgId: 'o1', eventId: 'a', payload: { start_at: moved.start_at } },
    ]);
    expect(state().calendarEvents.map((event) => [event.id, event.title])).toEqual([
      ['a', 'позже'],
      ['b', 'event b'],
    ]);
    await passMinutes(51);
    expect(reminders()).toEqual([]);
    await passMinutes(120);
    expect(reminders().map((call) => call.body)).toEqual(['event b', 'позже']);
  });

  it.each([
    ['a refusal', () => bridge.fail('server_update_org_calendar_event', 'forbidden'), 'forbidden'],
    ['an answer without a record', () => bridge.answer('server_update_org_calendar_event', null), 'no record in the answer'],
  ])('passes %s on and keeps the event', async (_name, answer, refusal) => {
    answer();
    await expect(state().updateOrgCalendarEvent('o1', 'a', { title: 'x' })).rejects.toBe(refusal);
    expect(state().calendarEvents.map((event) => event.title)).toEqual(['event a', 'event b']);
  });
});
