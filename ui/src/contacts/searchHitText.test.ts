// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { SearchHit } from '../native/records';
import { chat, contact } from '../test/fixtures';
import { searchHitPreview, searchHitTitle } from './searchHitText';

const hit = (fields: Partial<SearchHit>): SearchHit => ({
  msg_id: 1,
  chat_id: 1,
  sender_key: 'peer',
  plaintext: 'text',
  timestamp: 1,
  content_type: 'text',
  chat_type: 'direct',
  peer_key: null,
  group_id: null,
  ...fields,
});
const contacts = [contact('KeyFox', { nickname: 'Лиса', local_alias: 'Рыжая' }), contact('KeyOwl', { nickname: 'Сова' })];
const chats = [chat(3, { chat_type: 'group', group_id: 'group-0123456789abc' })];

describe('search hit rows', () => {
  it.each([
    [{ peer_key: 'KeyFox' }, 'Рыжая'],
    [{ peer_key: 'KeyOwl' }, 'Сова'],
    [{ peer_key: 'UnknownKey123' }, 'UnknownKey…'],
    [{ chat_type: 'group', group_id: 'group-0123456789abc' }, 'group-012345…'],
    [{ chat_type: 'group', group_id: 'deleted-group' }, 'Группа'],
    [{}, 'Чат'],
  ] as const)('%j is titled %j', (fields, title) => {
    expect(searchHitTitle(hit(fields as Partial<SearchHit>), contacts, chats)).toBe(title);
  });

  it.each([
    [{ sender_key: 'me', plaintext: 'привет' }, 'Вы: привет'],
    [{ plaintext: 'привет' }, 'привет'],
    [{ plaintext: '**привет** `код`' }, 'привет код'],
    [{ content_type: 'file', plaintext: 'отчёт.pdf' }, '📎 отчёт.pdf'],
    [{ plaintext: 'x'.repeat(60) }, 'x'.repeat(60)],
    [{ plaintext: 'x'.repeat(61) }, `${'x'.repeat(60)}…`],
  ] as const)('%j reads %j', (fields, preview) => {
    expect(searchHitPreview(hit(fields as Partial<SearchHit>), 'me')).toBe(preview);
  });
});
