// A page with nothing but the meeting window's host, for the browser tests of
// meetings: the organisation channel view that opens it in the program is not
// part of this test. The page's key and nickname come from its address.
import '../../../src/styles/index.css';
import { createRoot } from 'react-dom/client';
import { MeetingHost } from '../../../src/meetings/MeetingHost';
import { closeMeetingWindow, openMeetingWindow, updateOpenMeeting } from '../../../src/meetings/meetingOpener';
import type { OrgMeeting } from '../../../src/native/orgRecords';
import { ToastStack } from '../../../src/notify/ToastStack';
import { createOrgSlice } from '../../../src/org/orgSlice';
import { createAppStore } from '../../../src/store/appStore';
import { StoreProvider } from '../../../src/store/StoreContext';

declare global {
  interface Window {
    __meetings: {
      open(orgId: string, meeting: OrgMeeting): void;
      update(meeting: OrgMeeting): void;
      close(): void;
      closedByWindow: number;
    };
  }
}

const query = new URLSearchParams(window.location.search);
// The organisation slice's actions leave and end the meeting.
const store = createAppStore([createOrgSlice]);
store.getState().setIdentity({ nickname: query.get('nick') ?? '', public_key: query.get('key') ?? '', has_identity: true });

window.__meetings = {
  open: (orgId, meeting) =>
    openMeetingWindow(orgId, meeting, () => {
      window.__meetings.closedByWindow += 1;
    }),
  update: updateOpenMeeting,
  close: closeMeetingWindow,
  closedByWindow: 0,
};

const root = document.getElementById('root');
if (root)
  createRoot(root).render(
    <StoreProvider store={store}>
      <MeetingHost />
      <ToastStack onOpenChat={() => {}} />
    </StoreProvider>,
  );
