import type { OutboxItem } from '../native/records';

export const OUTBOX_LIMIT = 200;

// A queued row counts as a file transfer by its kind or its content type.
export const isFileTransfer = (row: OutboxItem) =>
  row.kind === 'file' || row.content_type === 'file' || row.content_type === 'image';

export const transferTitle = (row: OutboxItem) => (row.content_type === 'image' ? '🖼️ Изображение' : '📎 Файл');

export const transferLine = (row: OutboxItem) => `Кому: ${[...row.target].slice(0, 16).join('')}… · попыток: ${row.attempts}`;
