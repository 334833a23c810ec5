import type { Chat } from '../native/records';

export function unreadTotal(chats: Chat[]): number {
  return chats.reduce((sum, chat) => sum + (chat.unread_count || 0), 0);
}

export function documentTitle(chats: Chat[]): string {
  const unread = unreadTotal(chats);
  if (unread === 0) return 'Lumora';
  return `(${unread > 99 ? '99+' : unread}) Lumora`;
}
