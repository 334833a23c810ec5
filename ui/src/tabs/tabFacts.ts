// What a chat tab shows of its chat, worked out from the tab's own row and the
// fresher rows of the store's chats and contacts.
import { avatarColor } from '../contacts/avatarColor';
import type { Chat, Contact } from '../native/records';

export const GROUP_TAB_COLOUR = '#7B68EE';
const PLAIN_TAB_COLOUR = '#888';
const SHOWN_NAME_LENGTH = 12;
const PREVIEW_LENGTH = 60;

export interface TabFacts {
  name: string;
  // The name as the tab draws it: its first 12 characters and "…" when longer.
  shortName: string;
  unread: number;
  initial: string;
  colour: string;
  picture: string | null;
  lastMessage: string | null;
}

const cut = (text: string, length: number) => {
  const characters = [...text];
  return characters.length > length ? `${characters.slice(0, length).join('')}…` : text;
};

const firstUpper = (text: string) => ([...text][0] ?? '').toUpperCase();

export function tabName(tab: Chat, contact: Contact | undefined): string {
  if (tab.chat_type === 'group') return tab.group_name || 'Группа';
  if (tab.peer_key) return contact?.local_alias || contact?.nickname || `${tab.peer_key.slice(0, 10)}…`;
  return 'Чат';
}

export function tabFacts(tab: Chat, chats: readonly Chat[], contacts: readonly Contact[]): TabFacts {
  const stored = chats.find((chat) => chat.id === tab.id);
  const contact = tab.peer_key ? contacts.find((candidate) => candidate.public_key === tab.peer_key) : undefined;
  const name = tabName(tab, contact);
  const isGroup = tab.chat_type === 'group';
  let colour = PLAIN_TAB_COLOUR;
  if (isGroup) colour = GROUP_TAB_COLOUR;
  else if (tab.peer_key) colour = avatarColor(tab.peer_key);
  return {
    name,
    shortName: cut(name, SHOWN_NAME_LENGTH),
    unread: stored?.unread_count ?? tab.unread_count ?? 0,
    initial: isGroup ? firstUpper(tab.group_name || 'G') : firstUpper(name),
    colour,
    picture: !isGroup && tab.peer_key ? (contact?.avatar_data ?? null) : null,
    lastMessage: stored?.last_message ?? tab.last_message ?? null,
  };
}

// The hover preview's one line of the last message.
export const previewLine = (lastMessage: string) => cut(lastMessage, PREVIEW_LENGTH);

// "✕ Закрыть все": every tab that is not pinned, in tab order.
export const unpinnedTabIds = (tabs: readonly Chat[], pinned: ReadonlySet<number>) =>
  tabs.filter((tab) => !pinned.has(tab.id)).map((tab) => tab.id);

// "Закрыть остальные": every other tab, pinned ones included.
export const otherTabIds = (tabs: readonly Chat[], keptId: number) =>
  tabs.filter((tab) => tab.id !== keptId).map((tab) => tab.id);
