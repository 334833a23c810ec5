// How a view opens the window of a running meeting: the organisation channel
// view calls openMeetingWindow after it has started or joined the meeting, and
// closeMeetingWindow when the meeting is over. The window itself is drawn by
// MeetingHost, which the shell places once; one meeting is open at a time.
import { useStore } from 'zustand';
import { createStore } from 'zustand/vanilla';
import type { OrgMeeting } from '../native/orgRecords';

export interface OpenedMeeting {
  orgId: string;
  meeting: OrgMeeting;
  // Called once the window has closed itself (the user left or ended it).
  onClosed?: () => void;
}

const opened = createStore<{ current: OpenedMeeting | null }>(() => ({ current: null }));

export function openMeetingWindow(orgId: string, meeting: OrgMeeting, onClosed?: () => void): void {
  opened.setState({ current: { orgId, meeting, onClosed } });
}

// A newer record of the open meeting (its participants changed); another
// meeting's record is ignored.
export function updateOpenMeeting(meeting: OrgMeeting): void {
  const current = opened.getState().current;
  if (current?.meeting.id === meeting.id) opened.setState({ current: { ...current, meeting } });
}

// The meeting ended for everybody: its window closes and tells its opener.
export function meetingEnded(meetingId: string): void {
  const current = opened.getState().current;
  if (current?.meeting.id !== meetingId) return;
  opened.setState({ current: null });
  current.onClosed?.();
}

// Removes the window without calling its onClosed: the caller knows already.
export function closeMeetingWindow(): void {
  opened.setState({ current: null });
}

export function useOpenedMeeting(): OpenedMeeting | null {
  return useStore(opened, (state) => state.current);
}
