import type { StateCreator } from 'zustand';
import * as native from '../native/commands';
import type { Chat } from '../native/records';
import { isWindowVisible } from '../local/visibility';
import { CLOSED_TABS_KEPT, clearedMessageState, isStoredChatId, moveItem, withTab } from './selection';
import type { AppState, ChatSlice } from './types';

const ignore = () => {};

export const createChatSlice: StateCreator<AppState, [], [], ChatSlice> = (set, get) => {
  // setActiveChat with a chat and openTab select alike: the chat becomes the
  // active tab (opened when missing), its messages and the contacts reload.
  const selectChat = (chat: Chat) => {
    set((state) => ({
      activeChat: chat,
      openTabs: withTab(state.openTabs, chat),
      activeTabId: chat.id,
      ...clearedMessageState(),
    }));
    if (isStoredChatId(chat.id)) void get().loadMessages(chat.id);
    get().loadContacts().catch(ignore);
  };

  return {
    chats: [],
    activeChat: null,
    openTabs: [],
    activeTabId: null,
    pinnedTabIds: new Set(),
    recentlyClosedTabs: [],

    loadChats: async () => {
      set({ chats: await native.getChats() });
    },

    setActiveChat: (chat) => {
      if (chat) {
        selectChat(chat);
        return;
      }
      set({ activeChat: null, activeTabId: null, ...clearedMessageState() });
      get().loadContacts().catch(ignore);
    },

    openTab: selectChat,

    adoptStoredChat: (placeholderId, stored) => {
      set((state) => {
        const replaced = state.openTabs.map((tab) => (tab.id === placeholderId ? stored : tab));
        const first = replaced.findIndex((tab) => tab.id === stored.id);
        const openTabs = replaced.filter((tab, index) => tab.id !== stored.id || index === first);
        return {
          openTabs: withTab(openTabs, stored),
          ...(state.activeChat?.id === placeholderId ? { activeChat: stored, activeTabId: stored.id } : {}),
        };
      });
      if (get().activeChat?.id === stored.id) void get().loadMessages(stored.id);
    },

    switchTab: (chatId) => {
      const tab = get().openTabs.find((candidate) => candidate.id === chatId);
      if (!tab) return;
      set({ activeTabId: chatId, activeChat: tab, ...clearedMessageState() });
      if (isStoredChatId(chatId)) void get().loadMessages(chatId);
    },

    closeTab: (chatId) => {
      set((state) => {
        const closed = state.openTabs.find((tab) => tab.id === chatId);
        const openTabs = state.openTabs.filter((tab) => tab.id !== chatId);
        const pinnedTabIds = new Set(state.pinnedTabIds);
        pinnedTabIds.delete(chatId);
        const recentlyClosedTabs = closed
          ? [closed, ...state.recentlyClosedTabs.slice(0, CLOSED_TABS_KEPT - 1)]
          : state.recentlyClosedTabs;
        if (state.activeTabId !== chatId) return { openTabs, pinnedTabIds, recentlyClosedTabs };
        const next = openTabs.at(-1) ?? null;
        return {
          openTabs,
          pinnedTabIds,
          recentlyClosedTabs,
          activeTabId: next ? next.id : null,
          activeChat: next,
          ...clearedMessageState(),
        };
      });
      const { activeTabId } = get();
      if (isStoredChatId(activeTabId)) void get().loadMessages(activeTabId);
    },

    dropTabs: (isGone) =>
      set((state) => {
        if (!state.openTabs.some(isGone) && !state.recentlyClosedTabs.some(isGone)) return state;
        const gone = state.openTabs.filter(isGone).map((tab) => tab.id);
        const pinnedTabIds = new Set(state.pinnedTabIds);
        for (const id of gone) pinnedTabIds.delete(id);
        const activeGone = state.activeChat !== null && isGone(state.activeChat);
        return {
          openTabs: state.openTabs.filter((tab) => !isGone(tab)),
          recentlyClosedTabs: state.recentlyClosedTabs.filter((tab) => !isGone(tab)),
          pinnedTabIds,
          ...(activeGone ? { activeChat: null, activeTabId: null, ...clearedMessageState() } : {}),
        };
      }),

    reorderTabs: (from, to) => set((state) => ({ openTabs: moveItem(state.openTabs, from, to) })),

    togglePinTab: (chatId) =>
      set((state) => {
        const pinnedTabIds = new Set(state.pinnedTabIds);
        if (!pinnedTabIds.delete(chatId)) pinnedTabIds.add(chatId);
        return { pinnedTabIds };
      }),

    reopenLastClosedTab: () => {
      const [last, ...rest] = get().recentlyClosedTabs;
      if (!last) return;
      set({ recentlyClosedTabs: rest });
      get().openTab(last);
    },

    // The page counts a chat as read only while someone can see it.
    markActiveChatRead: async () => {
      const chatId = get().activeChat?.id;
      if (!isStoredChatId(chatId) || !isWindowVisible()) return;
      try {
        await native.markRead(chatId);
      } catch {
        return;
      }
      await get().loadChats().catch(ignore);
    },

    createGroup: async (name, memberPks) => {
      const groupId = await native.createGroup(name, memberPks);
      await get().loadChats();
      return groupId;
    },

    sendGroupMessage: async (groupId, text) => {
      await native.sendGroupMessage(groupId, text);
      await get().loadChats();
      const { activeChat } = get();
      if (activeChat?.chat_type === 'group' && activeChat.group_id === groupId) {
        await get().loadMessages(activeChat.id);
      }
    },

    getGroupMembers: (groupId) => native.getGroupMembers(groupId),

    leaveGroup: async (groupId) => {
      await native.leaveGroup(groupId);
      await get().loadChats();
    },

    deleteGroup: async (groupId) => {
      await native.deleteGroup(groupId);
      await get().loadChats();
    },

    deleteChat: async (chatId) => {
      // Its draft goes with it in the database.
      await native.deleteChat(chatId);
      set((state) => ({ chats: state.chats.filter((chat) => chat.id !== chatId) }));
      get().dropTabs((tab) => tab.id === chatId);
    },
  };
};
