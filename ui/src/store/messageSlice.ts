import type { StateCreator } from 'zustand';
import { isWindowVisible } from '../local/visibility';
import * as native from '../native/commands';
import type { MessageStatus, Reaction, StoredMessage } from '../native/records';
import { refreshAfterSend } from './afterSend';
import { DELETED_TEXT, displayTextsOf } from './displayText';
import { clearedMessageState } from './selection';
import type { AppState, MessageSlice } from './types';

export const MESSAGE_PAGE_SIZE = 50;
export const PINNED_TEXT_LENGTH = 60;

// The first characters the pinned bar keeps of a message's text.
export const pinnedText = (text: string) => [...text].slice(0, PINNED_TEXT_LENGTH).join('');
export const MIN_SEARCH_LENGTH = 2;

const ignore = () => {};

export function groupReactions(reactions: Reaction[]): Record<number, Reaction[]> {
  const grouped: Record<number, Reaction[]> = {};
  for (const reaction of reactions) (grouped[reaction.message_id] ??= []).push(reaction);
  return grouped;
}

function changeMessage(
  messages: StoredMessage[],
  messageId: number,
  change: (message: StoredMessage) => StoredMessage,
): StoredMessage[] {
  return messages.map((message) => (message.id === messageId ? change(message) : message));
}

const nowSeconds = () => Math.floor(Date.now() / 1000);

// Delivery only moves forward: a queued message settles as sent or, cancelled or
// refused, as failed; a failed message that is sent again goes on from there.
const DELIVERY_RANK: Readonly<Record<MessageStatus, number>> = { queued: 0, failed: 1, sent: 2, delivered: 3, read: 4 };
const rankOf = (status: string) => DELIVERY_RANK[status as MessageStatus] ?? 0;
const furthest = (a: MessageStatus, b: MessageStatus | undefined) => (b !== undefined && rankOf(b) > rankOf(a) ? b : a);

// A load may have been read before a status change that was already announced.
function withKnownStatus(message: StoredMessage, known: Readonly<Record<number, MessageStatus>>): StoredMessage {
  const status = furthest(message.status, known[message.id]);
  return status === message.status ? message : { ...message, status };
}

export const createMessageSlice: StateCreator<AppState, [], [], MessageSlice> = (set, get) => {
  // Answers are written only for the chat that is still the active one.
  const isActive = (chatId: number) => get().activeChat?.id === chatId;

  return {
    messages: [],
    decryptedMessages: {},
    reactions: {},
    deliveryStatuses: {},
    pins: {},
    searchResults: [],
    searchQuery: '',

    loadMessages: async (chatId) => {
      let answer: StoredMessage[];
      try {
        answer = await native.getMessages(chatId, MESSAGE_PAGE_SIZE);
      } catch {
        if (isActive(chatId)) set(clearedMessageState());
        return;
      }
      if (!isActive(chatId)) return;
      set((state) => ({ messages: answer.map((message) => withKnownStatus(message, state.deliveryStatuses)) }));
      if (isWindowVisible()) await native.markRead(chatId).catch(ignore);
      const texts = await displayTextsOf(answer);
      if (!isActive(chatId)) return;
      set({ decryptedMessages: texts });
      try {
        const reactions = await native.getReactions(chatId);
        if (!isActive(chatId)) return;
        set({ reactions: groupReactions(reactions) });
      } catch {
        // The reactions of the previous load stay.
      }
      get().loadChats().catch(ignore);
    },

    loadMoreMessages: async (chatId, oldest) => {
      if (!isActive(chatId)) return 0;
      const answer = await native.getMessages(chatId, MESSAGE_PAGE_SIZE, oldest).catch(() => []);
      if (!isActive(chatId) || answer.length === 0) return 0;
      set((state) => {
        const loaded = new Set(state.messages.map((message) => message.id));
        const older = answer
          .filter((message) => !loaded.has(message.id))
          .map((message) => withKnownStatus(message, state.deliveryStatuses));
        return { messages: [...older, ...state.messages] };
      });
      const texts = await displayTextsOf(answer);
      if (!isActive(chatId)) return 0;
      set((state) => ({ decryptedMessages: { ...state.decryptedMessages, ...texts } }));
      return answer.length;
    },

    sendMessage: async (recipientPk, text, options = {}) => {
      await native.sendMessage({
        recipientPk,
        text,
        replyTo: options.replyTo ?? null,
        expireAfter: options.expireAfter ?? null,
        scheduledAt: options.scheduledAt ?? null,
      });
      await refreshAfterSend(get, recipientPk);
    },

    addReaction: async (msgId, chatId, emoji) => {
      await native.addReaction(msgId, chatId, emoji);
    },

    removeReaction: async (msgId, chatId, emoji) => {
      await native.removeReaction(msgId, chatId, emoji);
    },

    editMessage: async (msgId, chatId, newText) => {
      await native.editMessage(msgId, chatId, newText);
    },

    deleteMessage: async (msgId, chatId) => {
      await native.deleteMessage(msgId, chatId);
      get().applyMessageDelete(msgId);
    },

    updateReaction: (messageId, senderKey, emoji, action) =>
      set((state) => {
        const current = state.reactions[messageId] ?? [];
        const matches = (reaction: Reaction) => reaction.sender_key === senderKey && reaction.emoji === emoji;
        let next: Reaction[];
        if (action === 'add') {
          if (current.some(matches)) return state;
          const now = Date.now();
          next = [
            ...current,
            { id: now, message_id: messageId, sender_key: senderKey, emoji, created_at: Math.floor(now / 1000) },
          ];
        } else {
          next = current.filter((reaction) => !matches(reaction));
        }
        return { reactions: { ...state.reactions, [messageId]: next } };
      }),

    applyMessageEdit: (messageId, newText) =>
      set((state) => {
        if (!state.messages.some((message) => message.id === messageId)) return state;
        return {
          messages: changeMessage(state.messages, messageId, (message) => ({ ...message, edited_at: nowSeconds() })),
          decryptedMessages: { ...state.decryptedMessages, [messageId]: newText },
        };
      }),

    applyMessageDelete: (messageId) => {
      set((state) => {
        if (!state.messages.some((message) => message.id === messageId)) return state;
        return {
          messages: changeMessage(state.messages, messageId, (message) => ({ ...message, is_deleted: true })),
          decryptedMessages: { ...state.decryptedMessages, [messageId]: DELETED_TEXT },
        };
      });
      get().loadChats().catch(ignore);
    },

    // Kept also for a message not loaded yet: its load may be on its way.
    applyMessageStatus: (messageId, status) =>
      set((state) => {
        const known = furthest(status, state.deliveryStatuses[messageId]);
        const deliveryStatuses = { ...state.deliveryStatuses, [messageId]: known };
        if (!state.messages.some((message) => message.id === messageId)) return { deliveryStatuses };
        return {
          deliveryStatuses,
          messages: changeMessage(state.messages, messageId, (message) => withKnownStatus(message, deliveryStatuses)),
        };
      }),

    applyReadReceipt: (peerPk) =>
      set((state) => {
        if (state.activeChat?.peer_key !== peerPk) return state;
        const read = state.messages.filter((message) => message.sender_key !== peerPk);
        const deliveryStatuses = { ...state.deliveryStatuses };
        for (const message of read) deliveryStatuses[message.id] = 'read';
        return { deliveryStatuses, messages: state.messages.map((message) => withKnownStatus(message, deliveryStatuses)) };
      }),

    pinMessage: async (chatId, messageId, shown) => {
      await native.serverPinMessage(chatId, messageId);
      get().applyPinUpdate(chatId, { messageId, text: pinnedText(shown.text), senderKey: shown.senderKey });
    },

    unpinMessage: async (chatId) => {
      get().applyPinUpdate(chatId, null);
      await native.serverUnpinMessage(chatId).catch(ignore);
    },

    applyPinUpdate: (chatId, pin) =>
      set((state) => {
        const pins = { ...state.pins };
        if (pin) pins[chatId] = { ...pin, text: pinnedText(pin.text) };
        else delete pins[chatId];
        return { pins };
      }),

    searchMessages: async (query) => {
      set({ searchQuery: query });
      if (query.trim().length < MIN_SEARCH_LENGTH) {
        set({ searchResults: [] });
        return;
      }
      const results = await native.searchMessages(query).catch(() => []);
      // A later search may have answered first.
      if (get().searchQuery === query) set({ searchResults: results });
    },

    clearSearch: () => set({ searchResults: [], searchQuery: '' }),
  };
};
