// The place of the meeting window in every main window. It is small and always
// there: it keeps the open meeting's record current, closes the window when
// the meeting ends, and holds the meeting's signals while the window's code,
// loaded on first use, is on its way.
import { useEffect, useState } from 'react';
import { listenNative } from '../native/events';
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

  useEffect(() => {
    if (!meetingId) return;
    const signals = new SignalInbox<MeetingSignal>();
    setInbox({ meetingId, signals });
    const subscriptions = [
      listenNative('org-meeting-signal', (signal) => signals.push(signal)),
      listenNative('org-meeting-update', ({ type, payload }) => {
        if (payload?.id !== meetingId) return;
        if (type === 'org_meeting_ended' || payload.ended) meetingEnded(meetingId);
        else updateOpenMeeting(payload);
      }),
    ];
    return () => {
      setInbox(null);
      for (const subscription of subscriptions) void subscription.then((unlisten) => unlisten());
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
