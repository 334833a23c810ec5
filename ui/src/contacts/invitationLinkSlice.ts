// An invitation link the desktop handed to the program (a click on a
// "lumoraim:" link elsewhere). It waits here until the main page shows, which
// at a first start is after the identity was made, and the page then opens the
// add-contact dialog filled with it.
import type { EventHandlers } from '../native/events';
import type { AppSlice, AppStore } from '../store/appStore';
import { parseInvitation, type Invitation } from './invitation';

export interface InvitationLinkSlice {
  pendingInvitation: Invitation | null;
  takePendingInvitation(): Invitation | null;
}

declare module '../store/types' {
  interface AppState extends InvitationLinkSlice {}
}

export const createInvitationLinkSlice: AppSlice<InvitationLinkSlice> = (set, get) => ({
  pendingInvitation: null,
  takePendingInvitation: () => {
    const invitation = get().pendingInvitation;
    if (invitation) set({ pendingInvitation: null });
    return invitation;
  },
});

export function invitationLinkEvents(store: AppStore): EventHandlers {
  return {
    'invitation-link': ({ link }) => {
      const invitation = typeof link === 'string' ? parseInvitation(link) : null;
      if (invitation) store.setState({ pendingInvitation: invitation });
    },
  };
}
