// The place of the meeting window in every main window; its code loads when a
// meeting is first opened.
import { lazyView } from '../viewSlots/lazyView';
import { closeMeetingWindow, useOpenedMeeting } from './meetingOpener';

const MeetingWindow = lazyView(() => import('./MeetingWindow').then((module) => module.MeetingWindow));

export function MeetingHost() {
  const opened = useOpenedMeeting();
  if (!opened) return null;
  const leave = () => {
    closeMeetingWindow();
    opened.onClosed?.();
  };
  return <MeetingWindow key={opened.meeting.id} orgId={opened.orgId} meeting={opened.meeting} onLeave={leave} />;
}
