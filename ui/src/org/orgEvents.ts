// The organisation workspace's native events, handed to the live updates of its
// store slice. The rail's list is loaded again once the session is signed in, so
// it is there after a restart.
import type { AppStore } from '../store/appStore';
import type { EventHandlers } from '../native/events';

export function orgEventHandlers(store: AppStore): EventHandlers {
  const state = () => store.getState();
  return {
    'server-authenticated': () => state().loadOrgs(),
    'org-message': (message) => state().onWsOrgMessage(message),
    'org-message-updated': (message) => state().onWsOrgMessageUpdated(message),
    'org-message-deleted': (update) => state().onWsOrgMessageDeleted(update),
    'org-typing': (update) => state().onWsOrgTyping(update),
    'org-reaction': (update) => state().onWsOrgReaction(update),
    'org-pin-update': (update) => state().onWsOrgPinUpdate(update),
    'org-meeting-update': ({ type, payload }) => state().onWsMeetingUpdate(type, payload),
    'org-task-update': ({ type, payload }) => state().onWsTaskUpdate(type, payload),
    'org-file-uploaded': (file) => state().onWsFileUploaded(file),
    'org-file-deleted': (update) => state().onWsFileDeleted(update),
    'org-calendar-created': (event) => state().onWsCalendarCreated(event),
    'org-calendar-updated': (event) => state().onWsCalendarUpdated(event),
    'org-calendar-deleted': (update) => state().onWsCalendarDeleted(update),
    'org-calendar-rsvp': (update) => state().onWsCalendarRsvp(update),
    'org-member-joined': (update) => state().onWsOrgMemberJoined(update),
  };
}
