import { plainText } from '../markup/plainText';
import type { Chat, Contact, SearchHit } from '../native/records';

const PREVIEW_LENGTH = 60;

export function searchHitTitle(hit: SearchHit, contacts: Contact[], chats: Chat[]): string {
  if (hit.chat_type === 'direct' && hit.peer_key) {
    const contact = contacts.find((candidate) => candidate.public_key === hit.peer_key);
    return contact?.local_alias || contact?.nickname || `${hit.peer_key.slice(0, 10)}…`;
  }
  if (hit.chat_type === 'group' && hit.group_id) {
    const groupId = hit.group_id;
    return chats.some((chat) => chat.group_id === groupId) ? `${groupId.slice(0, 12)}…` : 'Группа';
  }
  return 'Чат';
}

export function searchHitPreview(hit: SearchHit, ownKey: string | undefined): string {
  const text = hit.content_type === 'file' ? `📎 ${hit.plaintext}` : plainText(hit.plaintext);
  const shown = text.length > PREVIEW_LENGTH ? `${text.slice(0, PREVIEW_LENGTH)}…` : text;
  return (ownKey && hit.sender_key === ownKey ? 'Вы: ' : '') + shown;
}
