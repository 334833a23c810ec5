// The active organisation's calendar: the events of the months shown, kept in
// order of their start, with a meeting reminder planned for each. Changes go to
// the service first; a refused one changes nothing here.
import * as commands from '../native/orgCommands';
import type { CalendarAttendee, CalendarEvent, NewCalendarEvent } from '../native/orgRecords';
import type { AppSlice } from '../store/appStore';
import { sortedByStart } from './calendarRules';
import { listOrEmpty, recordOrFail, replaceById, withItemLast } from './listRules';
import { readCalendarEvent } from './orgWorkReaders';
import { readList } from './recordReader';
import { cancelMeetingReminder, scheduleMeetingReminder } from './meetingReminders';

export interface CalendarRsvpUpdate {
  event_id: string;
  user_pk: string;
  status: string;
}

export interface CalendarSlice {
  calendarEvents: CalendarEvent[];
  // `from` and `to` are UTC texts; a failure rejects and leaves the list.
  loadOrgCalendar(orgId: string, from: string, to: string): Promise<void>;
  createOrgCalendarEvent(orgId: string, payload: NewCalendarEvent): Promise<CalendarEvent>;
  // The answer takes the event's place in the list and its reminder is planned again.
  updateOrgCalendarEvent(orgId: string, eventId: string, payload: Partial<NewCalendarEvent>): Promise<CalendarEvent>;
  deleteOrgCalendarEvent(orgId: string, eventId: string): Promise<void>;
  rsvpOrgCalendarEvent(orgId: string, eventId: string, status: string): Promise<void>;
  onWsCalendarCreated(event: CalendarEvent): void;
  onWsCalendarUpdated(event: CalendarEvent): void;
  onWsCalendarDeleted(update: { event_id: string }): void;
  onWsCalendarRsvp(update: CalendarRsvpUpdate): void;
}

declare module '../store/types' {
  interface AppState extends CalendarSlice {}
}

function withAnswer(event: CalendarEvent, userPk: string, status: string, mine: boolean): CalendarEvent {
  const attendees: CalendarAttendee[] = listOrEmpty(event.attendees);
  const listed = attendees.some((attendee) => attendee.user_pk === userPk);
  return {
    ...event,
    ...(mine ? { my_status: status } : {}),
    attendees: listed
      ? attendees.map((attendee) => (attendee.user_pk === userPk ? { ...attendee, status } : attendee))
      : [...attendees, { event_id: event.id, user_pk: userPk, status }],
  };
}

export const createCalendarSlice: AppSlice<CalendarSlice> = (set, get) => {
  const orgStillActive = (orgId: string) => get().activeOrg?.id === orgId;
  const myKey = () => get().identity?.public_key ?? '';
  const putEvent = (event: CalendarEvent) => {
    set((state) => ({ calendarEvents: sortedByStart(withItemLast(state.calendarEvents, event)) }));
    scheduleMeetingReminder(event);
  };
  const dropEvent = (eventId: string) => {
    cancelMeetingReminder(eventId);
    set((state) => ({ calendarEvents: state.calendarEvents.filter((event) => event.id !== eventId) }));
  };
  const answer = (eventId: string, userPk: string, status: string) =>
    set((state) => ({
      calendarEvents: state.calendarEvents.map((event) =>
        event.id === eventId ? withAnswer(event, userPk, status, userPk === myKey()) : event,
      ),
    }));

  return {
    calendarEvents: [],

    loadOrgCalendar: async (orgId, from, to) => {
      const events = readList(await commands.serverListOrgCalendar(orgId, from, to), readCalendarEvent);
      if (!orgStillActive(orgId)) return;
      // An event of the range that the service no longer lists was deleted
      // meanwhile: its reminder goes too.
      const kept = new Set(events.map((event) => event.id));
      for (const event of get().calendarEvents) {
        if (!kept.has(event.id) && event.start_at <= to && event.end_at >= from) cancelMeetingReminder(event.id);
      }
      set({ calendarEvents: sortedByStart(events) });
      for (const event of events) scheduleMeetingReminder(event);
    },

    createOrgCalendarEvent: async (orgId, payload) => {
      const event = recordOrFail(readCalendarEvent(await commands.serverCreateOrgCalendarEvent(orgId, payload)));
      if (orgStillActive(orgId)) putEvent(event);
      return event;
    },

    updateOrgCalendarEvent: async (orgId, eventId, payload) => {
      const event = recordOrFail(readCalendarEvent(await commands.serverUpdateOrgCalendarEvent(orgId, eventId, payload)));
      if (get().calendarEvents.some((listed) => listed.id === event.id)) {
        set((state) => ({ calendarEvents: replaceById(state.calendarEvents, event) }));
        scheduleMeetingReminder(event);
      }
      return event;
    },

    deleteOrgCalendarEvent: async (orgId, eventId) => {
      await commands.serverDeleteOrgCalendarEvent(orgId, eventId);
      dropEvent(eventId);
    },

    rsvpOrgCalendarEvent: async (orgId, eventId, status) => {
      await commands.serverRsvpOrgCalendarEvent(orgId, eventId, status);
      answer(eventId, myKey(), status);
    },

    onWsCalendarCreated: (received) => {
      const event = readCalendarEvent(received);
      if (event && orgStillActive(event.org_id)) putEvent(event);
    },

    onWsCalendarUpdated: (received) => {
      const event = readCalendarEvent(received);
      if (!event) return;
      if (get().calendarEvents.some((listed) => listed.id === event.id) || orgStillActive(event.org_id)) putEvent(event);
    },

    onWsCalendarDeleted: ({ event_id: eventId }) => dropEvent(eventId),

    onWsCalendarRsvp: ({ event_id: eventId, user_pk: userPk, status }) => {
      if (typeof userPk === 'string' && typeof status === 'string') answer(eventId, userPk, status);
    },
  };
};
