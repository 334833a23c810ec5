import { beforeEach, describe, expect, it } from 'vitest';
import type { StoredMessage } from '../native/records';
import { installFakeBridge, type FakeBridge } from '../test/fakeBridge';
import { message } from '../test/fixtures';
import { displayTextOf } from './displayText';

const envelope = ' {"version":1,"sender_pk":"x","ciphertext":"AAAA"} ';

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
});

describe('display text of a stored message', () => {
  it.each<[string, Partial<StoredMessage>, boolean, string]>([
    ['deleted, even with a plaintext', { is_deleted: 1, plaintext: 'secret' }, true, '[Сообщение удалено]'],
    ['deleted by the page itself', { is_deleted: true, plaintext: 'secret' }, true, '[Сообщение удалено]'],
    [
      'a sticker shows its content',
      { content_type: 'sticker', content: 'https://s/1.png', plaintext: 'x' },
      true,
      'https://s/1.png',
    ],
    [
      'a system message shows its content',
      { content_type: 'system', content: 'Вы покинули группу', plaintext: null },
      true,
      'Вы покинули группу',
    ],
    ['a text with its plaintext', { content: envelope, plaintext: 'привет' }, true, 'привет'],
    [
      'a file message shows its file record',
      { content_type: 'file', content: envelope, plaintext: '{"file_name":"a.txt"}' },
      true,
      '{"file_name":"a.txt"}',
    ],
    ['no plaintext: decrypted by the native side', { content: envelope, plaintext: null }, true, 'decrypted'],
    ['an undecryptable envelope', { content: envelope, plaintext: '' }, false, '[не удалось расшифровать]'],
    [
      'undecryptable other content is shown trimmed',
      { content: '  old plain text \n', plaintext: null },
      false,
      'old plain text',
    ],
    ['a brace without the ciphertext field is shown trimmed', { content: ' {"note":1} ', plaintext: null }, false, '{"note":1}'],
  ])('%s', async (_, fields, decrypts, expected) => {
    if (decrypts) bridge.answer('decrypt_message_text', 'decrypted');
    else bridge.fail('decrypt_message_text', 'Signature verification failed');
    await expect(displayTextOf(message(7, fields))).resolves.toBe(expected);
  });

  it('asks the native side only when no stored text serves', async () => {
    bridge.answer('decrypt_message_text', 'decrypted');
    await displayTextOf(message(1, { plaintext: 'known' }));
    await displayTextOf(message(2, { content: envelope, plaintext: null }));
    expect(bridge.callsOf('decrypt_message_text')).toEqual([{ encryptedJson: envelope }]);
  });
});
