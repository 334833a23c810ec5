// The place of the meeting window in every main window. It is small and always
// there: it keeps the open meeting's record current, closes the window when
// the meeting ends, and holds the meeting's signals until the window, whose
// code is loaded on first use, takes them.
import { useEffect, useRef, useState } from 'react';
import { listenNative } from '../native/events';
import { readOrgMeeting } from '../org/orgWorkReaders';
import { lazyView } from '../viewSlots/lazyView';
import type { MeetingSignal } from './meetingMesh';
import { closeMeetingWindow, meetingEnded, updateOpenMeeting, useOpenedMeeting } from './meetingOpener';
import { HeldSignals, SignalInbox } from './signalInbox';

const MeetingWindow = lazyView(() => import('./MeetingWindow').then((module) => module.MeetingWindow));

interface Inbox {
  meetingId: string;
  signals: SignalInbox<MeetingSignal>;
}

export function MeetingHost() {
  const opened = useOpenedMeeting();
  const meetingId = opened?.meeting.id;
  const [inbox, setInbox] = useState<Inbox | null>(null);

  const openInbox = useRef<SignalInbox<MeetingSignal> | null>(null);
  const held = useRef(new HeldSignals<MeetingSignal>());

  // Every change of a meeting and every signal, from the first: a change told
  // between the answer that let the window open and a subscription of the
  // window's own would be lost, and a colleague who joined then would stay
  // unlisted. One who heard of the own join may offer before that answer is
  // back: what comes while no window is open is held a moment.
  useEffect(() => {
    const subscriptions = [
      listenNative('org-meeting-update', ({ type, payload }) => {
        const meeting = readOrgMeeting(payload);
        if (!meeting) return;
        if (type === 'org_meeting_ended' || meeting.ended) meetingEnded(meeting.id);
        else updateOpenMeeting(meeting);
      }),
      listenNative('org-meeting-signal', (signal) => {
        if (openInbox.current) openInbox.current.push(signal);
        else held.current.hold(signal);
      }),
    ];
    return () => {
      for (const subscription of subscriptions) void subscription.then((unlisten) => unlisten());
    };
  }, []);

  useEffect(() => {
    if (!meetingId) return;
    const signals = new SignalInbox<MeetingSignal>();
    for (const signal of held.current.take((candidate) => candidate.payload?.meeting_id === meetingId)) signals.push(signal);
    openInbox.current = signals;
    setInbox({ meetingId, signals });
    return () => {
      openInbox.current = null;
      setInbox(null);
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
