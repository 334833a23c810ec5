import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createAppStore, type AppStore } from '../store/appStore';
import { StoreProvider } from '../store/StoreContext';
import { installFakeBridge, settle } from '../test/fakeBridge';
import { calendarEvent, org, orgMember } from '../test/orgFixtures';
import { CalendarView } from './CalendarView';
import { createCalendarSlice } from './calendarSlice';
import { cancelMeetingReminder } from './meetingReminders';
import { createOrgSlice } from './orgSlice';

let store: AppStore;
const now = new Date();
const today = now.getDate();
// Five timed events of today, an hour apart from 08:00 local time.
const events = Array.from({ length: 5 }, (_, index) =>
  calendarEvent(`e${index}`, {
    title: `Встреча ${index}`,
    attendees: [
      { event_id: `e${index}`, user_pk: 'peer-key-1234567890', status: 'accepted' },
      { event_id: `e${index}`, user_pk: 'stranger-key-1234567890', status: 'pending' },
    ],
    start_at: new Date(now.getFullYear(), now.getMonth(), today, 8 + index).toISOString(),
    end_at: new Date(now.getFullYear(), now.getMonth(), today, 8 + index, 30).toISOString(),
  }),
);

beforeEach(async () => {
  installFakeBridge()
    .answer('server_get_org_teams', [])
    .answer('server_list_org_members', [orgMember('peer-key-1234567890', 'Вера')])
    .answer('server_list_org_calendar', events);
  store = createAppStore([createOrgSlice, createCalendarSlice]);
  render(
    <StoreProvider store={store}>
      <CalendarView />
    </StoreProvider>,
  );
  await act(async () => {
    store.getState().setActiveOrg(org('o1'));
    await settle(20);
  });
});

afterEach(() => {
  for (const event of events) cancelMeetingReminder(event.id);
  cleanup();
});

const cell = (day: number) => document.querySelector(`.calendar-cell[data-day="${day}"]`) as HTMLElement;

describe('the month grid', () => {
  it('shows three dots, "+2" and two chips for a day with five events', () => {
    expect(cell(today).querySelectorAll('.calendar-dot')).toHaveLength(3);
    expect(cell(today).querySelector('.calendar-more')?.textContent).toBe('+2');
    expect([...cell(today).querySelectorAll('.calendar-chip')].map((chip) => chip.textContent)).toEqual([
      '08:00 Встреча 0',
      '09:00 Встреча 1',
    ]);
  });

  it('opens the event from a chip without choosing the day, and chooses or clears the day elsewhere', () => {
    fireEvent.click(cell(today).querySelector('.calendar-chip') as HTMLElement);
    expect(screen.getByRole('dialog', { name: 'Встреча 0' })).toBeTruthy();
    expect(document.querySelector('.calendar-side')).toBeNull();
    fireEvent.click(screen.getByTitle('Закрыть'));
    fireEvent.click(cell(today));
    expect(document.querySelectorAll('.calendar-side .calendar-card')).toHaveLength(5);
    fireEvent.click(cell(today));
    expect(document.querySelector('.calendar-side')).toBeNull();
  });
});

describe('the event dialog', () => {
  it('names an attendee who is a member and shows the key of one who is not', () => {
    fireEvent.click(cell(today).querySelector('.calendar-chip') as HTMLElement);
    expect([...document.querySelectorAll('.calendar-attendee')].map((row) => row.textContent)).toEqual([
      '✅Вера',
      '⏳stranger-key-1…',
    ]);
  });
});
