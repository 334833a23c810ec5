// Pure helpers of the chat selection: tabs, and the message state that always
// belongs to the active chat.
import type { Chat } from '../native/records';

export const CLOSED_TABS_KEPT = 10;

// Selecting another chat drops everything loaded for the previous one.
export const clearedMessageState = () => ({
  messages: [],
  decryptedMessages: {},
  reactions: {},
});

export function withTab(tabs: Chat[], chat: Chat): Chat[] {
  return tabs.some((tab) => tab.id === chat.id) ? tabs : [...tabs, chat];
}

export function moveItem<T>(items: T[], from: number, to: number): T[] {
  if (from < 0 || from >= items.length || to < 0 || to >= items.length) return items;
  const moved = [...items];
  const [item] = moved.splice(from, 1);
  moved.splice(to, 0, item);
  return moved;
}

// A direct chat with a contact that has no stored chat yet.
export function placeholderChat(peerKey: string, nowSeconds = Math.floor(Date.now() / 1000)): Chat {
  return {
    id: -1,
    chat_type: 'direct',
    peer_key: peerKey,
    group_id: null,
    created_at: nowSeconds,
    last_message: null,
    last_message_time: null,
    unread_count: 0,
    group_name: null,
  };
}

export function isStoredChatId(id: number | null | undefined): id is number {
  return typeof id === 'number' && id > 0;
}
