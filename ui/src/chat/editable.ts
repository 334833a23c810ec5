import type { StoredMessage } from '../native/records';
import { isDeleted } from '../store/displayText';

// Only an own text can be edited: the text of a picture, file or sticker is its
// file record or address, and the native side refuses to change it.
export function isEditable(message: StoredMessage, ownKey: string | undefined): boolean {
  return message.sender_key === ownKey && message.content_type === 'text' && !isDeleted(message);
}
