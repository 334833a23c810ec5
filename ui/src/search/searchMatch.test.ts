// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { StoredMessage } from '../native/records';
import { chat, contact, message } from '../test/fixtures';
import { excerptOf, findResults, foldCase, isSearchableQuery, resultChatName, searchableText } from './searchMatch';

const fileMessage = (id: number, contentType: StoredMessage['content_type'], fileName: string, data = 'QUJDRGFiY2Q=') =>
  message(id, {
    content_type: contentType,
    plaintext: JSON.stringify({ file_name: fileName, mime_type: 'application/pdf', data }),
  });

describe('what a message is searched on', () => {
  it.each<[string, StoredMessage, string, boolean]>([
    ['a text message on its text', message(1, { plaintext: 'Привет, Медведь' }), 'медведь', true],
    ['a text without plaintext on its content', message(2, { plaintext: null, content: 'запасной текст' }), 'запас', true],
    ['a file on its name', fileMessage(3, 'file', 'Отчёт.pdf'), 'отчёт', true],
    ['a picture on its name', fileMessage(4, 'image', 'лес.png'), 'ЛЕС', true],
    ['a voice note on its name', fileMessage(5, 'audio', 'voice-1.m4a'), 'voice', true],
    ['never a file on its base64', fileMessage(6, 'file', 'a.pdf', 'QUJDRGFiY2Q='), 'QUJD', false],
    ['never a file on its record keys', fileMessage(7, 'file', 'a.pdf'), 'mime', false],
    [
      'a file whose record does not parse on nothing',
      message(8, { content_type: 'file', plaintext: 'file_name' }),
      'file',
      false,
    ],
    ['Cyrillic in capitals finds small letters', message(9, { plaintext: 'ёжик в тумане' }), 'ЁЖИК В', true],
  ])('%s', (_, stored, query, found) => {
    const cache = new Map([[1, [stored]]]);
    expect(findResults([chat(1)], cache, query).length).toBe(found ? 1 : 0);
  });

  it('marks file messages apart', () => {
    expect(searchableText(fileMessage(1, 'image', 'лес.png'))).toEqual({ text: 'лес.png', isFile: true });
    expect(searchableText(message(2, { plaintext: 'лес' }))).toEqual({ text: 'лес', isFile: false });
  });

  it.each([
    ['', false],
    ['а', false],
    ['ab', true],
  ])('a query %j searches: %s', (query, searches) => {
    expect(isSearchableQuery(query)).toBe(searches);
  });

  it('folds case without changing lengths, even where lower case is longer', () => {
    expect(foldCase('ПрИвЕт Ёж')).toBe('привет ёж');
    expect(foldCase('İx').length).toBe(2);
  });
});

describe('results', () => {
  it('stops at 100, in the order of the chats and oldest first within a chat', () => {
    const many = (chatId: number, count: number) =>
      Array.from({ length: count }, (_, i) => message(chatId * 1000 + i, { chat_id: chatId, plaintext: `слово ${i}` }));
    const cache = new Map([
      [2, many(2, 80)],
      [1, many(1, 70)],
    ]);
    const results = findResults([chat(2), chat(1)], cache, 'СЛОВО');
    expect(results).toHaveLength(100);
    expect(results.slice(0, 80).every((result) => result.chat.id === 2)).toBe(true);
    expect(results[79].message.id).toBe(2079);
    expect(results.slice(80).map((result) => result.message.id)).toEqual(Array.from({ length: 20 }, (_, i) => 1000 + i));
  });

  it('skips chats that are not cached', () => {
    expect(findResults([chat(1)], new Map(), 'слово')).toEqual([]);
  });
});

describe('excerpts', () => {
  const long = `${'а'.repeat(10)}МЕДВЕДЬ${'б'.repeat(100)}`;

  it.each<[string, string, string, string]>([
    ['a match at 10 starts at the first character', long, 'медведь', `${'а'.repeat(10)}МЕДВЕДЬ${'б'.repeat(50)}`],
    ['a match deep in the text keeps 30 before it', `${'в'.repeat(40)}лис`, 'лис', `${'в'.repeat(30)}лис`],
  ])('%s', (_, text, query, expected) => {
    expect(excerptOf(message(1, { plaintext: text }), query)).toBe(expected);
  });

  it('shows a file as a paper clip and its name', () => {
    expect(excerptOf(fileMessage(1, 'file', 'Отчёт за май.pdf'), 'отчёт')).toBe('📎 Отчёт за май.pdf');
  });
});

describe('chat names', () => {
  const contacts = [contact('peer-1', { nickname: 'Лиса', local_alias: 'Рыжая' }), contact('peer-2', { nickname: 'Волк' })];

  it.each([
    ['a group by its name', chat(1, { chat_type: 'group', group_name: 'Совет' }), 'Совет'],
    ['a group without a name', chat(1, { chat_type: 'group', group_name: null }), 'Группа'],
    ['a contact by its alias', chat(1), 'Рыжая'],
    ['a contact by its nickname', chat(2), 'Волк'],
    ['a stranger by the first 12 characters of the key', chat(3, { peer_key: 'ABCDEFGHIJKLMNOP' }), 'ABCDEFGHIJKL'],
    ['a chat without a peer', chat(4, { peer_key: null }), 'Чат'],
  ])('names %s', (_, named, expected) => {
    expect(resultChatName(named, contacts)).toBe(expected);
  });
});
