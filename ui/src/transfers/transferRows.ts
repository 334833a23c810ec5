import type { Contact, OutboxItem } from '../native/records';

export const OUTBOX_LIMIT = 200;

// A queued row counts as a file transfer by its kind or its content type.
export const isFileTransfer = (row: OutboxItem) =>
  row.kind === 'file' || row.content_type === 'file' || row.content_type === 'image';

export const transferTitle = (row: OutboxItem) => (row.content_type === 'image' ? '🖼️ Изображение' : '📎 Файл');

// The recipient as the user knows them (a blocked contact too), else the start of the key.
export function recipientName(row: OutboxItem, contacts: readonly Contact[]): string {
  const contact = contacts.find((candidate) => candidate.public_key === row.target);
  const name = contact ? contact.local_alias || contact.nickname : '';
  return name || `${[...row.target].slice(0, 16).join('')}…`;
}
