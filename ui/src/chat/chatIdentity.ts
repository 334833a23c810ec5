// The names and status line the chat view shows for its chat.
import type { Chat, Contact, GroupMember } from '../native/records';

export function chatTitle(chat: Chat, contact: Contact | undefined, members: readonly GroupMember[]): string {
  if (chat.chat_type === 'group') return chat.group_name || `Группа (${members.length})`;
  if (contact?.local_alias) return contact.local_alias;
  if (contact?.nickname) return contact.nickname;
  return `${(chat.peer_key ?? '').slice(0, 12)}...`;
}

export type StatusTone = 'online' | 'muted' | 'plain';

export interface StatusLine {
  text: string;
  tone: StatusTone;
}

const STATUS_LABELS: Record<string, string> = {
  online: 'в сети',
  away: 'отошёл',
  na: 'недоступен',
  dnd: 'не беспокоить',
  invisible: 'невидимка',
  offline: 'не в сети',
};

export function contactStatusLine(contact: Contact, nowSeconds: number): StatusLine {
  if (contact.status_text) return { text: contact.status_text, tone: 'plain' };
  if (contact.status === 'offline' && contact.last_seen) {
    const minutes = Math.floor((nowSeconds - contact.last_seen) / 60);
    let ago: string;
    if (minutes < 1) ago = 'только что';
    else if (minutes < 60) ago = `${minutes} мин назад`;
    else if (minutes < 1440) ago = `${Math.floor(minutes / 60)} ч назад`;
    else ago = `${Math.floor(minutes / 1440)} д назад`;
    return { text: `был в сети ${ago}`, tone: 'muted' };
  }
  return { text: STATUS_LABELS[contact.status] ?? contact.status, tone: contact.status === 'online' ? 'online' : 'plain' };
}
