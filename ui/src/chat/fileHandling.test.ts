// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { message } from '../test/fixtures';
import { exportChatText, exportFileName } from './exportChat';
import { recordedFormat, requestedVoiceType } from './voiceFormat';

describe('voice note format', () => {
  const cases: Array<[string, string[], string, string | undefined, { mimeType: string; extension: string } | null]> = [
    [
      'webm where supported',
      ['audio/webm', 'audio/mp4'],
      'audio/webm;codecs=opus',
      'audio/webm',
      { mimeType: 'audio/webm', extension: 'webm' },
    ],
    ['ogg next', ['audio/ogg'], 'audio/ogg', 'audio/ogg', { mimeType: 'audio/ogg', extension: 'ogg' }],
    ['mp4 as in WebKit', ['audio/mp4', 'video/mp4'], 'audio/mp4', 'audio/mp4', { mimeType: 'audio/mp4', extension: 'm4a' }],
    ['the default when none is supported', [], 'audio/x-wav', undefined, { mimeType: 'audio/x-wav', extension: 'wav' }],
    ['a default that is not audio', [], 'video/mp4', undefined, null],
  ];
  for (const [name, supported, actual, requested, stored] of cases) {
    it(name, () => {
      expect(requestedVoiceType((type) => supported.includes(type))).toBe(requested);
      expect(recordedFormat(actual, requested)).toEqual(stored);
    });
  }

  it('treats a support check that throws as unsupported', () => {
    expect(
      requestedVoiceType((type) => {
        if (type === 'audio/webm') throw new Error('no');
        return type === 'audio/mp4';
      }),
    ).toBe('audio/mp4');
  });
});

describe('chat export', () => {
  it('writes the shown texts, file names for files, and own lines under the own name', () => {
    const messages = [
      message(1, { sender_key: 'me', timestamp: 1_700_000_000, content: '{"ciphertext":"x"}' }),
      message(2, { sender_key: 'peer', content_type: 'file', timestamp: 1_700_000_060 }),
      message(3, { sender_key: 'peer', content_type: 'system', timestamp: 1_700_000_120, plaintext: null }),
    ];
    const texts = { 1: 'привет', 2: '{"file_name":"отчёт.pdf","mime_type":"application/pdf","data":"AA=="}', 3: 'Чат создан' };
    const now = new Date(1_700_000_500_000);
    const lines = exportChatText({ title: 'Лиса', messages, texts, ownKey: 'me', ownNickname: '', now }).split('\n');
    const stamp = (seconds: number) => new Date(seconds * 1000).toLocaleString('ru-RU');
    expect(lines).toEqual([
      'Lumora — история чата с Лиса',
      `Экспортировано: ${now.toLocaleString('ru-RU')}`,
      'Сообщений: 3',
      '='.repeat(60),
      '',
      `[${stamp(1_700_000_000)}] Я: привет`,
      `[${stamp(1_700_000_060)}] Лиса: отчёт.pdf`,
      `[${stamp(1_700_000_120)}] Лиса: Чат создан`,
    ]);
  });

  it('names the file after the title with only safe letters', () => {
    expect(exportFileName('Ёжик и ёлка-2_x', 5)).toBe('lumora-chat-_жик_и__лка-2_x-5.txt');
    expect(exportFileName('', 5)).toBe('lumora-chat-chat-5.txt');
    expect(exportFileName('../a/b', 5)).toBe('lumora-chat-___a_b-5.txt');
  });
});
