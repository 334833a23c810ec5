import { decryptMessageText } from '../native/commands';
import type { StoredMessage } from '../native/records';

export const DELETED_TEXT = '[Сообщение удалено]';
export const UNDECRYPTABLE_TEXT = '[не удалось расшифровать]';

export function isDeleted(message: StoredMessage): boolean {
  return message.is_deleted === true || message.is_deleted === 1;
}

function looksLikeEnvelope(text: string): boolean {
  return text.startsWith('{') && text.includes('"ciphertext"');
}

// What a message bubble shows for a stored message.
export async function displayTextOf(message: StoredMessage): Promise<string> {
  if (isDeleted(message)) return DELETED_TEXT;
  if (message.content_type === 'sticker' || message.content_type === 'system') return message.content;
  if (message.plaintext) return message.plaintext;
  try {
    return await decryptMessageText(message.content);
  } catch {
    const trimmed = message.content.trim();
    return looksLikeEnvelope(trimmed) ? UNDECRYPTABLE_TEXT : trimmed;
  }
}

// The texts of one load, worked out together and keyed by message id.
export async function displayTextsOf(messages: StoredMessage[]): Promise<Record<number, string>> {
  const texts = await Promise.all(messages.map(displayTextOf));
  return Object.fromEntries(messages.map((message, index) => [message.id, texts[index]]));
}
