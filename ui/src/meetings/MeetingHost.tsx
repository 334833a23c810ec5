// The place of the meeting window in every main window. It is small and always
// there: it keeps the open meeting's record current, closes the window when
// the meeting ends, and holds the meeting's signals while the window's code,
// loaded on first use, is on its way.
import { useEffect, useState } from 'react';
import { listenNative } from '../native/events';
import { readOrgMeeting } from '../org/orgWorkReaders';
import { lazyView } from '../viewSlots/lazyView';
import type { MeetingSignal } from './meetingMesh';
import { closeMeetingWindow, meetingEnded, updateOpenMeeting, useOpenedMeeting } from './meetingOpener';
import { SignalInbox } from './signalInbox';

const MeetingWindow = lazyView(() => import('./MeetingWindow').then((module) => module.MeetingWindow));

interface Inbox {
  meetingId: string;
  signals: SignalInbox<MeetingSignal>;
}

export function MeetingHost() {
  const opened = useOpenedMeeting();
  const meetingId = opened?.meeting.id;
  const [inbox, setInbox] = useState<Inbox | null>(null);

  // Every change of a meeting, from the first: one told between the answer
  // that let the window open and a subscription of the window's own would be
  // lost, and a colleague who joined then would stay unlisted.
  useEffect(() => {
    const subscription = listenNative('org-meeting-update', ({ type, payload }) => {
      const meeting = readOrgMeeting(payload);
      if (!meeting) return;
      if (type === 'org_meeting_ended' || meeting.ended) meetingEnded(meeting.id);
      else updateOpenMeeting(meeting);
    });
    return () => void subscription.then((unlisten) => unlisten());
  }, []);

  useEffect(() => {
    if (!meetingId) return;
    const signals = new SignalInbox<MeetingSignal>();
    setInbox({ meetingId, signals });
    const subscription = listenNative('org-meeting-signal', (signal) => signals.push(signal));
    return () => {
      setInbox(null);
      void subscription.then((unlisten) => unlisten());
    };
  }, [meetingId]);

  if (!opened || !inbox || inbox.meetingId !== meetingId) return null;
  const leave = () => {
    closeMeetingWindow();
    opened.onClosed?.();
  };
  return (
    <MeetingWindow
      key={opened.meeting.id}
      orgId={opened.orgId}
      meeting={opened.meeting}
      signals={inbox.signals}
      onLeave={leave}
    />
  );
}
