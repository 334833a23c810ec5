// The matching of the global search over the cached messages of every chat.
import { parseFileRecord } from '../kit/fileRecord';
import type { Chat, Contact, StoredMessage } from '../native/records';

export const MIN_QUERY_LENGTH = 2;
export const MAX_RESULTS = 100;
const BEFORE_MATCH = 30;
const AFTER_MATCH = 50;
const FILE_KINDS = new Set<string>(['file', 'image', 'audio']);

export interface SearchResult {
  chat: Chat;
  message: StoredMessage;
}

// Letter case folded one character at a time, keeping each one's length, so
// that a position in the folded text is the same in the text (Cyrillic included).
export function foldCase(text: string): string {
  let folded = '';
  for (const unit of text) {
    const lower = unit.toLowerCase();
    folded += lower.length === unit.length ? lower : unit;
  }
  return folded;
}

export interface SearchableText {
  text: string;
  // A file, picture or voice message, searched by its file name only.
  isFile: boolean;
}

// A text message is searched on its text; a file, picture or voice message on
// its file name alone, never on the base64 of its bytes.
export function searchableText(message: StoredMessage): SearchableText {
  const text = message.plaintext || message.content || '';
  if (!FILE_KINDS.has(message.content_type)) return { text, isFile: false };
  return { text: parseFileRecord(text)?.file_name ?? '', isFile: true };
}

export function isSearchableQuery(query: string): boolean {
  return query.length >= MIN_QUERY_LENGTH;
}

// The first 100 matches, in the order of the chats and, within a chat, of its
// cached messages (oldest first).
export function findResults(
  chats: readonly Chat[],
  cache: ReadonlyMap<number, readonly StoredMessage[]>,
  query: string,
): SearchResult[] {
  const wanted = foldCase(query);
  const results: SearchResult[] = [];
  for (const chat of chats) {
    for (const message of cache.get(chat.id) ?? []) {
      if (!foldCase(searchableText(message).text).includes(wanted)) continue;
      results.push({ chat, message });
      if (results.length === MAX_RESULTS) return results;
    }
  }
  return results;
}

// The text around the first match: 30 characters before it, the match and 50
// after it; a file's name comes after a paper clip.
export function excerptOf(message: StoredMessage, query: string): string {
  const { text, isFile } = searchableText(message);
  const at = Math.max(0, foldCase(text).indexOf(foldCase(query)));
  const part = text.slice(Math.max(0, at - BEFORE_MATCH), at + query.length + AFTER_MATCH);
  return isFile ? `📎 ${part}` : part;
}

export function resultChatName(chat: Chat, contacts: readonly Contact[]): string {
  if (chat.chat_type === 'group') return chat.group_name || 'Группа';
  const contact = contacts.find((candidate) => candidate.public_key === chat.peer_key);
  return contact?.local_alias || contact?.nickname || chat.peer_key?.slice(0, 12) || 'Чат';
}
