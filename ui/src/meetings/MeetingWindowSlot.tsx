// The organisation channel view's place for the meeting window. Placing it hands
// the meeting to MeetingHost, which draws the window over the whole page, so the
// meeting stays open while the user moves to another channel or chat.
import { useEffect } from 'react';
import type { MeetingWindowProps } from '../viewSlots/shellViews';
import { openMeetingWindow, updateOpenMeeting } from './meetingOpener';

export function MeetingWindowSlot({ orgId, meeting, onLeave }: MeetingWindowProps) {
  const meetingId = meeting.id;
  useEffect(() => {
    openMeetingWindow(orgId, meeting, onLeave);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- opened once per meeting; MeetingHost keeps its record current afterwards
  }, [orgId, meetingId]);
  // A change told after the record was rendered and before the window opened
  // reaches the window through the channel's record.
  useEffect(() => updateOpenMeeting(meeting), [meeting]);
  return null;
}
