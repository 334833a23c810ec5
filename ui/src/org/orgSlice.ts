// The organisation workspace's part of a window's store: what the rail, the
// sidebar, the people pane and the channel view show, the actions that ask the
// service, and the live updates the shell forwards from the "org-*" events.
// Nothing of it is saved. An answer that arrives after the user chose another
// organisation, channel or thread is dropped: it belongs to what is no longer shown.
// The message and member lists order their loads and live changes (loadOrder), so
// a list read before a live change never undoes it.
import type { NativeEventMap } from '../native/events';
import * as commands from '../native/orgCommands';
import type {
  Org,
  OrgActivityItem,
  OrgChannel,
  OrgInvite,
  OrgMeeting,
  OrgMember,
  OrgMessage,
  OrgPin,
  OrgTeam,
} from '../native/orgRecords';
import type { AppSlice } from '../store/appStore';
import { createLoadOrder } from '../store/loadOrder';
import { readOrgMessage, readOrgPin, readOrgReaction } from './orgMessageReader';
import { readOrg, readOrgActivityItem, readOrgChannel, readOrgInvite, readOrgMember, readOrgTeam } from './orgStructureReaders';
import { readOrgMeeting } from './orgWorkReaders';
import { count, readList } from './recordReader';
import {
  markedDeleted,
  recordOrFail,
  replaceById,
  withAppended,
  withItemLast,
  withMessageFirst,
  withOwnMarks,
  withReactions,
} from './listRules';

export interface TypingMember {
  nickname: string;
  channelId: string;
}

// The live payloads, as the page's event map declares them.
export type OrgMessageDeletedUpdate = NativeEventMap['org-message-deleted'];
export type OrgTypingUpdate = NativeEventMap['org-typing'];
export type OrgReactionUpdate = NativeEventMap['org-reaction'];
export type OrgPinUpdate = NativeEventMap['org-pin-update'];
export type OrgMemberJoinedUpdate = NativeEventMap['org-member-joined'];

export const TYPING_SHOWN_MS = 4000;
export const MESSAGE_PAGE = 50;
export const THREAD_PAGE = 100;

export interface OrgSlice {
  orgs: Org[];
  activeOrg: Org | null;
  orgMembers: OrgMember[];
  orgTeams: OrgTeam[];
  activeTeam: OrgTeam | null;
  activeOrgChannel: OrgChannel | null;
  orgMessages: OrgMessage[];
  replyTo: OrgMessage | null;
  pinnedOrgMessage: OrgPin | null;
  activeThread: OrgMessage | null;
  threadMessages: OrgMessage[];
  activeMeeting: OrgMeeting | null;
  inMeeting: boolean;
  orgTypingUsers: Readonly<Record<string, TypingMember>>;
  orgActivity: OrgActivityItem[];

  loadOrgs(): Promise<void>;
  createOrg(name: string, description: string, slug?: string, avatarUrl?: string): Promise<Org>;
  joinOrg(token: string): Promise<Org>;
  setActiveOrg(org: Org | null): void;
  loadOrgMembers(orgId: string): Promise<void>;
  loadOrgTeams(orgId: string): Promise<void>;
  createTeam(orgId: string, name: string, description: string, isPrivate?: boolean): Promise<OrgTeam>;
  setActiveTeam(team: OrgTeam | null): void;
  setActiveOrgChannel(channel: OrgChannel | null): void;
  loadOrgChannels(orgId: string, teamId: string): Promise<OrgChannel[]>;
  createOrgChannel(orgId: string, teamId: string, name: string, channelType: string, isPrivate?: boolean): Promise<OrgChannel>;
  createOrgInvite(orgId: string, role: string, hours: number): Promise<OrgInvite>;
  loadOrgActivity(orgId: string): Promise<void>;
  markOrgActivityRead(orgId: string): Promise<void>;

  loadOrgMessages(orgId: string, channelId: string): Promise<void>;
  sendOrgMessage(orgId: string, channelId: string, content: string, replyToId?: string): Promise<void>;
  editOrgMessage(orgId: string, channelId: string, messageId: string, content: string): Promise<void>;
  deleteOrgMessage(orgId: string, channelId: string, messageId: string): Promise<void>;
  setReplyTo(message: OrgMessage | null): void;
  reactOrgMessage(orgId: string, channelId: string, messageId: string, emoji: string): Promise<void>;
  unreactOrgMessage(orgId: string, channelId: string, messageId: string, emoji: string): Promise<void>;
  loadPinnedOrgMessage(orgId: string, channelId: string): Promise<void>;
  pinOrgMessage(orgId: string, channelId: string, messageId: string): Promise<void>;
  unpinOrgMessage(orgId: string, channelId: string): Promise<void>;
  setActiveThread(message: OrgMessage | null): void;
  loadThreadMessages(orgId: string, channelId: string, messageId: string): Promise<void>;
  sendThreadMessage(orgId: string, channelId: string, parentId: string, content: string): Promise<void>;
  sendOrgTyping(orgId: string, channelId: string, isTyping: boolean): Promise<void>;

  loadActiveMeeting(orgId: string, channelId: string): Promise<void>;
  startMeeting(orgId: string, channelId: string): Promise<void>;
  joinMeeting(orgId: string, meetingId: string): Promise<void>;
  leaveMeeting(orgId: string, meetingId: string): Promise<void>;
  endMeeting(orgId: string, meetingId: string): Promise<void>;

  onWsOrgMessage(message: OrgMessage): void;
  onWsOrgMessageUpdated(message: OrgMessage): void;
  onWsOrgMessageDeleted(update: OrgMessageDeletedUpdate): void;
  onWsOrgTyping(update: OrgTypingUpdate): void;
  onWsOrgReaction(update: OrgReactionUpdate): void;
  onWsOrgPinUpdate(update: OrgPinUpdate): void;
  onWsMeetingUpdate(type: string, meeting: OrgMeeting): void;
  onWsOrgMemberJoined(update: OrgMemberJoinedUpdate): void;
}

declare module '../store/types' {
  interface AppState extends OrgSlice {}
}

const ignore = () => {};

export const createOrgSlice: AppSlice<OrgSlice> = (set, get) => {
  // One expiry per typing member: a new signal restarts it, so a member who goes
  // on typing stays listed.
  const typingExpiry = new Map<string, ReturnType<typeof setTimeout>>();
  // Senders not yet among the loaded members for whom the list is being read again.
  const membersAsked = new Set<string>();
  const dropTyping = (senderPk: string) => {
    clearTimeout(typingExpiry.get(senderPk));
    typingExpiry.delete(senderPk);
    const { [senderPk]: gone, ...rest } = get().orgTypingUsers;
    if (gone) set({ orgTypingUsers: rest });
  };

  const orgStillActive = (orgId: string) => get().activeOrg?.id === orgId;
  const channelStillOpen = (channelId: string) => get().activeOrgChannel?.id === channelId;
  const messageLoads = createLoadOrder<OrgMessage[]>();
  const memberLoads = createLoadOrder<OrgMember[]>();
  // The service tells every member each change of a meeting, in order, but a
  // request's answer can be older than a change told while it was on its way:
  // a colleague who joined then would be missing until the next change.
  const meetingLoads = createLoadOrder<OrgMeeting | null>();
  const noMeeting = { activeMeeting: null, inMeeting: false };
  // Starting and joining: the answer, with what was told meanwhile over it.
  const enterMeeting = async (request: () => Promise<unknown>) => {
    const ticket = meetingLoads.begin();
    let meeting: OrgMeeting;
    try {
      meeting = recordOrFail(readOrgMeeting(await request()));
    } catch (error) {
      meetingLoads.fail(ticket);
      throw error;
    }
    const shown = meetingLoads.settle(ticket, meeting);
    // Undefined: a newer request was made, or the channel left, meanwhile.
    if (shown !== undefined) set(shown ? { activeMeeting: shown, inMeeting: true } : noMeeting);
  };
  // Every change of the message list, so that a load under way applies it again.
  const updateMessages = (change: (messages: OrgMessage[]) => OrgMessage[]) => {
    messageLoads.change(change);
    set((state) => ({ orgMessages: change(state.orgMessages) }));
  };
  // The open channel's messages belong to another channel from now on.
  const clearMessages = () => {
    messageLoads.reset();
    return { orgMessages: [] };
  };
  // The channel's meeting, and any answer about it on its way, are gone.
  const leaveMeetingOf = () => {
    meetingLoads.reset();
    return noMeeting;
  };

  return {
    orgs: [],
    activeOrg: null,
    orgMembers: [],
    orgTeams: [],
    activeTeam: null,
    activeOrgChannel: null,
    orgMessages: [],
    replyTo: null,
    pinnedOrgMessage: null,
    activeThread: null,
    threadMessages: [],
    activeMeeting: null,
    inMeeting: false,
    orgTypingUsers: {},
    orgActivity: [],

    loadOrgs: async () => {
      try {
        set({ orgs: readList(await commands.serverGetOrgs(), readOrg) });
      } catch {
        // The rail keeps what it lists.
      }
    },

    createOrg: async (name, description, slug, avatarUrl = '') => {
      const org = recordOrFail(readOrg(await commands.serverCreateOrg({ name, slug: slug ?? null, description, avatarUrl })));
      // A reload of the list may have brought it already.
      set((state) => ({ orgs: withItemLast(state.orgs, org) }));
      return org;
    },

    joinOrg: async (token) => {
      const org = recordOrFail(readOrg(await commands.serverJoinOrg(token)));
      set((state) => ({ orgs: withItemLast(state.orgs, org) }));
      return org;
    },

    setActiveOrg: (org) => {
      memberLoads.reset();
      // The badge counts the entries of the organisation shown.
      set({
        activeOrg: org,
        orgTeams: [],
        orgMembers: [],
        activeTeam: null,
        activeOrgChannel: null,
        orgActivity: [],
        ...clearMessages(),
      });
      if (!org) return;
      void get().loadOrgTeams(org.id);
      void get().loadOrgMembers(org.id);
      void get().loadOrgActivity(org.id);
    },

    loadOrgMembers: async (orgId) => {
      const ticket = memberLoads.begin();
      try {
        const members = readList(await commands.serverListOrgMembers(orgId), readOrgMember);
        const shown = orgStillActive(orgId) ? memberLoads.settle(ticket, members) : undefined;
        if (shown) set({ orgMembers: shown });
      } catch {
        // The list stays as it was.
        memberLoads.fail(ticket);
      }
    },

    loadOrgTeams: async (orgId) => {
      try {
        const teams = readList(await commands.serverGetOrgTeams(orgId), readOrgTeam);
        if (orgStillActive(orgId)) set({ orgTeams: teams });
      } catch {
        // The list stays as it was.
      }
    },

    createTeam: async (orgId, name, description, isPrivate = false) => {
      const team = recordOrFail(readOrgTeam(await commands.serverCreateTeam(orgId, name, description, isPrivate)));
      if (orgStillActive(orgId)) set((state) => ({ orgTeams: [...state.orgTeams, team] }));
      return team;
    },

    setActiveTeam: (team) => set({ activeTeam: team, activeOrgChannel: null, ...clearMessages() }),

    setActiveOrgChannel: (channel) => {
      set({
        activeOrgChannel: channel,
        ...clearMessages(),
        threadMessages: [],
        pinnedOrgMessage: null,
        activeThread: null,
        ...leaveMeetingOf(),
        // An answer chosen in one channel is not sent into another.
        replyTo: null,
      });
      if (!channel) return;
      void get().loadOrgMessages(channel.org_id, channel.id);
      void get().loadPinnedOrgMessage(channel.org_id, channel.id);
      void get().loadActiveMeeting(channel.org_id, channel.id);
    },

    loadOrgChannels: async (orgId, teamId) => readList(await commands.serverGetOrgChannels(orgId, teamId), readOrgChannel),

    createOrgChannel: async (orgId, teamId, name, channelType, isPrivate = false) =>
      recordOrFail(readOrgChannel(await commands.serverCreateOrgChannel({ orgId, teamId, name, channelType, isPrivate }))),

    createOrgInvite: async (orgId, role, hours) =>
      recordOrFail(readOrgInvite(await commands.serverCreateOrgInvite(orgId, role, hours))),

    loadOrgActivity: async (orgId) => {
      try {
        const activity = readList(await commands.serverGetOrgActivity(orgId), readOrgActivityItem);
        if (orgStillActive(orgId)) set({ orgActivity: activity });
      } catch {
        // The badge keeps its count.
      }
    },

    markOrgActivityRead: async (orgId) => {
      try {
        await commands.serverMarkOrgActivityRead(orgId);
      } catch {
        return;
      }
      if (orgStillActive(orgId))
        set((state) => ({
          orgActivity: state.orgActivity.map((entry) => (entry.is_read ? entry : { ...entry, is_read: true })),
        }));
    },

    loadOrgMessages: async (orgId, channelId) => {
      const ticket = messageLoads.begin();
      try {
        const messages = readList(await commands.serverGetOrgMessages({ orgId, channelId }, MESSAGE_PAGE, 0), readOrgMessage);
        const shown = channelStillOpen(channelId) ? messageLoads.settle(ticket, messages) : undefined;
        if (shown) set({ orgMessages: shown });
      } catch {
        // The list stays as it was.
        messageLoads.fail(ticket);
      }
    },

    sendOrgMessage: async (orgId, channelId, content, replyToId) => {
      const sent = recordOrFail(readOrgMessage(await commands.serverSendOrgMessage({ orgId, channelId }, content, replyToId)));
      set({ replyTo: null });
      // The service's broadcast of the same message may have come first.
      if (channelStillOpen(channelId)) updateMessages((messages) => withMessageFirst(messages, sent));
    },

    editOrgMessage: async (orgId, channelId, messageId, content) => {
      const changed = recordOrFail(readOrgMessage(await commands.serverEditOrgMessage({ orgId, channelId, messageId }, content)));
      updateMessages((messages) => replaceById(messages, changed));
    },

    deleteOrgMessage: async (orgId, channelId, messageId) => {
      await commands.serverDeleteOrgMessage({ orgId, channelId, messageId });
      updateMessages((messages) => markedDeleted(messages, messageId));
    },

    setReplyTo: (message) => set({ replyTo: message }),

    reactOrgMessage: async (orgId, channelId, messageId, emoji) => {
      const reactions = readList(await commands.serverReactOrgMessage({ orgId, channelId, messageId }, emoji), readOrgReaction);
      updateMessages((messages) => withReactions(messages, messageId, reactions));
    },

    unreactOrgMessage: async (orgId, channelId, messageId, emoji) => {
      const reactions = readList(await commands.serverUnreactOrgMessage({ orgId, channelId, messageId }, emoji), readOrgReaction);
      updateMessages((messages) => withReactions(messages, messageId, reactions));
    },

    loadPinnedOrgMessage: async (orgId, channelId) => {
      try {
        const pin = await commands.serverGetPinnedOrgMessage({ orgId, channelId });
        if (channelStillOpen(channelId)) set({ pinnedOrgMessage: readOrgPin(pin) });
      } catch {
        // The pin stays as it was.
      }
    },

    pinOrgMessage: async (orgId, channelId, messageId) => {
      const pin = recordOrFail(readOrgPin(await commands.serverPinOrgMessage({ orgId, channelId, messageId })));
      if (channelStillOpen(channelId)) set({ pinnedOrgMessage: pin });
    },

    unpinOrgMessage: async (orgId, channelId) => {
      await commands.serverUnpinOrgMessage({ orgId, channelId });
      if (channelStillOpen(channelId)) set({ pinnedOrgMessage: null });
    },

    setActiveThread: (message) => {
      set({ activeThread: message, threadMessages: [] });
      const { activeOrg, activeOrgChannel } = get();
      if (message && activeOrg && activeOrgChannel) void get().loadThreadMessages(activeOrg.id, activeOrgChannel.id, message.id);
    },

    loadThreadMessages: async (orgId, channelId, messageId) => {
      try {
        const replies = readList(
          await commands.serverGetOrgThread({ orgId, channelId, messageId }, THREAD_PAGE, 0),
          readOrgMessage,
        );
        if (get().activeThread?.id === messageId) set({ threadMessages: replies });
      } catch {
        // The replies stay as they were.
      }
    },

    sendThreadMessage: async (orgId, channelId, parentId, content) => {
      const reply = recordOrFail(readOrgMessage(await commands.serverSendThreadMessage({ orgId, channelId }, parentId, content)));
      if (get().activeThread?.id === parentId) set((state) => ({ threadMessages: withAppended(state.threadMessages, reply) }));
    },

    sendOrgTyping: async (orgId, channelId, isTyping) => {
      const nickname = get().identity?.nickname ?? '';
      await commands.serverSendOrgTyping({ orgId, channelId }, isTyping, nickname).catch(ignore);
    },

    loadActiveMeeting: async (orgId, channelId) => {
      const ticket = meetingLoads.begin();
      try {
        const meeting = readOrgMeeting(await commands.serverGetActiveMeeting({ orgId, channelId }));
        const shown = channelStillOpen(channelId) ? meetingLoads.settle(ticket, meeting) : undefined;
        if (shown !== undefined) set({ activeMeeting: shown });
      } catch {
        // The header keeps what it shows.
        meetingLoads.fail(ticket);
      }
    },

    startMeeting: (orgId, channelId) => enterMeeting(() => commands.serverStartMeeting({ orgId, channelId })),

    joinMeeting: (orgId, meetingId) => enterMeeting(() => commands.serverJoinMeeting(orgId, meetingId)),

    leaveMeeting: async (orgId, meetingId) => {
      await commands.serverLeaveMeeting(orgId, meetingId);
      set({ inMeeting: false });
    },

    endMeeting: async (orgId, meetingId) => {
      await commands.serverEndMeeting(orgId, meetingId);
      set(leaveMeetingOf());
    },

    onWsOrgMessage: (received) => {
      const message = readOrgMessage(received);
      if (!message || !channelStillOpen(message.channel_id)) return;
      // A thread's reply belongs to its thread, not to the channel's list.
      if (message.thread_id) {
        if (get().activeThread?.id === message.thread_id)
          set((state) => ({ threadMessages: withAppended(state.threadMessages, message) }));
        return;
      }
      if (get().orgMessages.some((listed) => listed.id === message.id)) return;
      updateMessages((messages) => withMessageFirst(messages, message));
    },

    onWsOrgMessageUpdated: (received) => {
      const message = readOrgMessage(received);
      if (message) updateMessages((messages) => replaceById(messages, message));
    },

    onWsOrgMessageDeleted: (update) => {
      const id = update.id ?? update.message_id;
      if (typeof id === 'string' && channelStillOpen(update.channel_id))
        updateMessages((messages) => markedDeleted(messages, id));
    },

    onWsOrgTyping: ({ org_id: orgId, sender_pk: senderPk, channel_id: channelId, is_typing: isTyping }) => {
      if (typeof senderPk !== 'string' || !senderPk) return;
      if (!isTyping) return dropTyping(senderPk);
      // The service names the sender; the name shown is the member list's, not
      // whatever the sender wrote into its signal.
      const showTyping = () => {
        const member = get().orgMembers.find((candidate) => candidate.user_pk === senderPk);
        if (!member) return false;
        set((state) => ({ orgTypingUsers: { ...state.orgTypingUsers, [senderPk]: { nickname: member.nickname, channelId } } }));
        clearTimeout(typingExpiry.get(senderPk));
        typingExpiry.set(
          senderPk,
          setTimeout(() => dropTyping(senderPk), TYPING_SHOWN_MS),
        );
        return true;
      };
      if (showTyping() || !orgId || !orgStillActive(orgId) || membersAsked.has(senderPk)) return;
      // Someone who joined after the list was loaded: the list is read again once.
      membersAsked.add(senderPk);
      void get()
        .loadOrgMembers(orgId)
        .then(showTyping)
        .finally(() => membersAsked.delete(senderPk));
    },

    onWsOrgReaction: ({ message_id: messageId, reactions }) => {
      const summaries = readList(reactions, readOrgReaction);
      updateMessages((messages) =>
        messages.map((message) =>
          message.id === messageId ? { ...message, reactions: withOwnMarks(summaries, message.reactions) } : message,
        ),
      );
    },

    onWsOrgPinUpdate: (update) => {
      if (!channelStillOpen(update.channel_id)) return;
      const pin = 'pinned' in update ? update.pinned : update.pin;
      set({ pinnedOrgMessage: readOrgPin(pin) });
    },

    onWsMeetingUpdate: (type, received) => {
      const meeting = readOrgMeeting(received);
      if (!meeting) return;
      const channelId = get().activeOrgChannel?.id;
      const ended = type === 'org_meeting_ended' || meeting.ended === true;
      const change = (active: OrgMeeting | null) => {
        if (ended) return active?.id === meeting.id ? null : active;
        return meeting.channel_id === channelId || meeting.id === active?.id ? meeting : active;
      };
      meetingLoads.change(change);
      const active = get().activeMeeting;
      const shown = change(active);
      if (shown !== active) set(shown ? { activeMeeting: shown } : noMeeting);
    },

    onWsOrgMemberJoined: ({ org_id: orgId, member: received, member_count: memberCount }) => {
      const member = readOrgMember(received);
      if (!member || typeof orgId !== 'string' || !orgStillActive(orgId)) return;
      const change = (members: OrgMember[]) => [...members.filter((listed) => listed.user_pk !== member.user_pk), member];
      memberLoads.change(change);
      // The service's count when it sent one, else the count of the list.
      const counted = count(memberCount);
      const withCount = (org: Org): Org => ({ ...org, member_count: typeof counted === 'number' ? counted : undefined });
      set((state) => ({
        orgMembers: change(state.orgMembers),
        activeOrg: state.activeOrg && withCount(state.activeOrg),
        orgs: state.orgs.map((org) => (org.id === orgId ? withCount(org) : org)),
      }));
    },
  };
};
