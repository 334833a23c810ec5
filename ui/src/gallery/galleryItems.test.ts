import { describe, expect, it } from 'vitest';
import type { StoredMessage } from '../native/records';
import { collectGallery, fileSize } from './galleryItems';

const message = (id: number, content_type: string, extra: Partial<StoredMessage> = {}): StoredMessage =>
  ({
    id,
    chat_id: 1,
    sender_key: 'peer',
    content: 'sealed',
    content_type,
    timestamp: 1_700_000_000 + id,
    status: 'delivered',
    reply_to: null,
    edited_at: null,
    is_deleted: false,
    plaintext: null,
    ...extra,
  }) as StoredMessage;

const record = (mime_type: string, data = 'QUJD', file_name = 'f') => JSON.stringify({ data, file_name, mime_type });

describe('gallery grouping', () => {
  it('sorts the loaded file messages by their type, in list order', () => {
    const messages = [
      message(1, 'image'),
      message(2, 'file'),
      message(3, 'file'),
      message(4, 'audio'),
      message(5, 'file'),
      message(6, 'text'),
      message(7, 'image', { is_deleted: true }),
      message(8, 'image'),
      message(9, 'file', { plaintext: record('video/mp4') }),
    ];
    const texts = {
      1: record('image/png'),
      2: record('application/pdf'),
      // A voice note kept as a file is a voice note.
      3: record('audio/ogg'),
      4: record('audio/webm'),
      5: JSON.stringify({ data: 'QUJD' }),
      6: record('image/png'),
      7: record('image/png'),
      // The store's placeholder of a text that did not open.
      8: '[не удалось расшифровать]',
    };
    const groups = collectGallery(messages, texts);
    expect(groups.media.map((item) => item.messageId)).toEqual([1, 9]);
    expect(groups.voice.map((item) => item.messageId)).toEqual([3, 4]);
    expect(groups.files.map((item) => [item.messageId, item.mimeType, item.fileName])).toEqual([
      [2, 'application/pdf', 'f'],
      [5, 'application/octet-stream', undefined],
    ]);
  });

  it('leaves out a record without data', () => {
    expect(collectGallery([message(1, 'file')], { 1: record('application/pdf', '') }).files).toEqual([]);
  });
});

describe('file sizes', () => {
  it.each([
    [1368, '1.0 KB'],
    [1364, '1023 B'],
    [4, '3 B'],
    [Math.ceil((1048576 * 4) / 3), '1.0 MB'],
  ])('%i base64 characters show %s', (length, shown) => {
    expect(fileSize('A'.repeat(length))).toBe(shown);
  });
});
