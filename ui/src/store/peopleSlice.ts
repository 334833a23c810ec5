import type { StateCreator } from 'zustand';
import { clearIdleAway } from '../local/idleAway';
import * as native from '../native/commands';
import type { Contact, IdentityRecord } from '../native/records';
import { readLocal } from '../prefs/localPrefs';
import { createLoadOrder } from './loadOrder';
import type { AppState, PeopleSlice, Presence, StoreIdentity } from './types';

export const TYPING_TIMEOUT_MS = 4000;

// The e-mail is kept in the encrypted database (see local/movedTexts.ts).
async function rememberedEmail(): Promise<string | null> {
  try {
    return await native.getRememberedEmail();
  } catch {
    return null;
  }
}

function withAccountFields(answer: IdentityRecord, email: string | null): StoreIdentity {
  const identity: StoreIdentity = { ...answer };
  const username = readLocal('lumora_username');
  const userId = readLocal('lumora_user_id');
  if (email !== null) identity.email = email;
  if (username !== null) identity.username = username;
  if (userId !== null) identity.user_id = userId;
  return identity;
}

function withPresence(contact: Contact, presence: Presence | undefined): Contact {
  if (!presence) return contact;
  const shown = { ...contact, status: presence.status };
  if (presence.status_text) shown.status_text = presence.status_text;
  if (presence.avatar) shown.avatar_data = presence.avatar;
  return shown;
}

// Presence and delivery statuses belong to the identity they were learnt for. What
// a page heard before it knew its identity is its identity's: a pop-out is told the
// standing presences as soon as it listens, before get_identity has answered.
function identityFields(state: AppState, identity: StoreIdentity | null) {
  const sameOwner = state.identity === null || state.identity.public_key === identity?.public_key;
  return sameOwner ? { identity } : { identity, presence: {}, deliveryStatuses: {} };
}

export const createPeopleSlice: StateCreator<AppState, [], [], PeopleSlice> = (set, get) => {
  // Loads of the contact lists overlap (a block's reload, the periodic one, an
  // event's); answers may come back out of order, and only the newest load's
  // answer is kept: an older one would bring back a contact just blocked.
  const contactLoads = createLoadOrder<Contact[]>();
  return {
    identity: null,
    contacts: [],
    blockedContacts: [],
    presence: {},
    contactRequests: [],
    typingUsers: {},
    myStatus: 'online',
    myAvatar: null,

    setIdentity: (identity) => set((state) => identityFields(state, identity)),

    loadIdentity: async () => {
      const [answer, email] = await Promise.all([native.getIdentity(), rememberedEmail()]);
      if (!answer.has_identity) {
        set({ page: 'onboarding' });
        return;
      }
      set((state) => ({ ...identityFields(state, withAccountFields(answer, email)), page: 'main' }));
      try {
        const settings = await native.getSettings();
        set({
          ...(settings.avatar_data ? { myAvatar: settings.avatar_data } : {}),
          ...(settings.status ? { myStatus: settings.status } : {}),
        });
      } catch {
        // Avatar and status stay as they are.
      }
    },

    loadContacts: async () => {
      const ticket = contactLoads.begin();
      let answer: Contact[];
      let blocked: Contact[] | null;
      try {
        [answer, blocked] = await Promise.all([native.getContacts(), native.getBlockedContacts().catch(() => null)]);
      } catch (error) {
        contactLoads.fail(ticket);
        throw error;
      }
      if (contactLoads.settle(ticket, answer) === undefined) return;
      set((state) => ({
        contacts: answer.map((contact) => withPresence(contact, state.presence[contact.public_key])),
        ...(blocked ? { blockedContacts: blocked } : {}),
      }));
    },

    addContact: async (publicKey, nickname) => {
      await native.sendContactRequest(publicKey, nickname);
      await get().loadContactRequests();
    },

    deleteContact: async (publicKey) => {
      await native.deleteContact(publicKey);
      get().dropTabs((tab) => tab.chat_type === 'direct' && tab.peer_key === publicKey);
      await get().loadContacts();
    },

    updateContactStatus: (publicKey, status, statusText, avatar) =>
      set((state) => {
        const previous = state.presence[publicKey];
        const presence: Presence = { status };
        const text = statusText || previous?.status_text;
        const picture = avatar || previous?.avatar;
        if (text) presence.status_text = text;
        if (picture) presence.avatar = picture;
        return {
          presence: { ...state.presence, [publicKey]: presence },
          contacts: state.contacts.map((contact) =>
            contact.public_key === publicKey ? withPresence(contact, presence) : contact,
          ),
        };
      }),

    loadContactRequests: async () => {
      set({ contactRequests: await native.getContactRequests() });
    },

    setTyping: (publicKey, isTyping) => {
      // Every key the peer presses sends a signal: a flag already held changes
      // nothing, so the views reading `typingUsers` do not render again for it.
      set((state) =>
        state.typingUsers[publicKey] === isTyping ? state : { typingUsers: { ...state.typingUsers, [publicKey]: isTyping } },
      );
      if (!isTyping) return;
      setTimeout(() => {
        set((state) => {
          if (!(publicKey in state.typingUsers)) return state;
          const rest = { ...state.typingUsers };
          delete rest[publicKey];
          return { typingUsers: rest };
        });
      }, TYPING_TIMEOUT_MS);
    },

    sendTyping: async (recipientPk, isTyping) => {
      try {
        await native.sendTyping(recipientPk, isTyping);
      } catch {
        // Typing signals are best effort.
      }
    },

    setMyStatus: (status, text = '') => {
      // Any status set here is a choice; the idle timer marks its own "away" after.
      clearIdleAway();
      set({ myStatus: status });
      native.setStatus(status, text).catch(() => {});
      const statusText = text.trim();
      if (statusText) {
        native.serverUpdateProfile({ nickname: null, avatarUrl: null, statusText, customId: null }).catch(() => {});
      }
    },

    setMyAvatar: (avatar) => set({ myAvatar: avatar }),
  };
};
