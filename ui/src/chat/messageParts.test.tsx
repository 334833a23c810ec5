import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { message } from '../test/fixtures';
import { contactStatusLine, chatTitle } from './chatIdentity';
import { DeliveryMark } from './deliveryMark';
import { applyMention, mentionCandidates } from './mentions';
import { placeMenu } from './MessageContextMenu';
import { reactionPills } from './reactionPills';
import { findMatches, splitHighlight } from './searchMatches';
import { chat, contact } from '../test/fixtures';
import type { GroupMember } from '../native/records';

afterEach(cleanup);

describe('delivery marks', () => {
  const cases: Array<[string, string, string, number]> = [
    ['read', 'read', 'Прочитано', 2],
    ['delivered', 'delivered', 'Доставлено', 2],
    ['sent', 'sent', 'Отправлено', 1],
    ['queued', 'queued', 'В очереди', 2],
    ['failed', 'failed', 'Не доставлено', 3],
    ['something new', 'sent', 'Отправлено', 1],
  ];
  for (const [status, className, title, strokes] of cases) {
    it(`${status} → ${title}`, () => {
      const { container } = render(<DeliveryMark status={status} />);
      const mark = container.querySelector('svg.bubble-tick') as SVGElement;
      expect(mark.classList.contains(className)).toBe(true);
      expect(mark.querySelector('title')?.textContent).toBe(title);
      expect(mark.querySelectorAll('path, circle')).toHaveLength(strokes);
    });
  }
});

const member = (public_key: string, nickname: string): GroupMember => ({
  group_id: 'g',
  public_key,
  nickname,
  is_admin: false,
  joined_at: 1,
});

describe('mentions', () => {
  const members = [member('me', 'Андрей'), member('a', 'Анна'), member('b', 'Антон'), member('c', 'Борис')];
  const cases: Array<[string, string[]]> = [
    ['@ан', ['Анна', 'Антон']],
    ['привет @АН', ['Анна', 'Антон']],
    ['@', ['Анна', 'Антон', 'Борис']],
    ['@ан т', []],
    ['без упоминания', []],
    ['a@b @бор', ['Борис']],
  ];
  for (const [text, names] of cases) {
    it(`"${text}" lists ${names.join(', ') || 'nobody'}`, () =>
      expect(mentionCandidates(text, members, 'me').map((candidate) => candidate.name)).toEqual(names));
  }
  it('replaces the typed mention with the name and a blank', () => {
    expect(applyMention('привет @ан', 'Анна')).toBe('привет @Анна ');
  });
});

describe('reaction pills', () => {
  it('counts three thumbs from two peers and the user as one pill of the user, in first-seen order', () => {
    const row = (id: number, sender_key: string, emoji: string) => ({ id, message_id: 1, sender_key, emoji, created_at: id });
    const pills = reactionPills([row(1, 'p1', '🔥'), row(2, 'p1', '👍'), row(3, 'p2', '👍'), row(4, 'me', '👍')], 'me');
    expect(pills).toEqual([
      { emoji: '🔥', count: 1, mine: false },
      { emoji: '👍', count: 3, mine: true },
    ]);
  });
});

describe('in-chat search', () => {
  it('matches in any letter case and skips a blank query', () => {
    const messages = [
      message(1, { plaintext: 'Привет, Мир' }),
      message(2, { plaintext: 'нет' }),
      message(3, { plaintext: null }),
    ];
    expect(findMatches(messages, { 3: 'мир тесен' }, 'МИР')).toEqual([0, 2]);
    expect(findMatches(messages, {}, '   ')).toEqual([]);
  });

  it('highlights the query literally', () => {
    expect(splitHighlight('a.b axb A.B', 'a.b')).toEqual([
      { text: 'a.b', match: true },
      { text: ' axb ', match: false },
      { text: 'A.B', match: true },
    ]);
  });
});

describe('the context menu stays inside the window', () => {
  const cases: Array<[string, [number, number], { left: number; top: number }]> = [
    ['lower right corner', [895, 595], { left: 900 - 200 - 8, top: 600 - 150 - 8 }],
    ['upper left corner', [2, 3], { left: 8, top: 8 }],
    ['in the middle', [300, 200], { left: 300, top: 200 }],
  ];
  for (const [name, [x, y], expected] of cases) {
    it(name, () => expect(placeMenu(x, y, 200, 150, 900, 600)).toEqual(expected));
  }
});

describe('chat title and status line', () => {
  const now = 1_000_000;
  const cases: Array<[string, Parameters<typeof contact>[1], string]> = [
    ['status text first', { status: 'online', status_text: 'на работе' }, 'на работе'],
    ['just now', { status: 'offline', last_seen: now - 30 }, 'был в сети только что'],
    ['minutes', { status: 'offline', last_seen: now - 59 * 60 }, 'был в сети 59 мин назад'],
    ['hours', { status: 'offline', last_seen: now - 60 * 60 * 5 }, 'был в сети 5 ч назад'],
    ['days', { status: 'offline', last_seen: now - 86_400 * 3 }, 'был в сети 3 д назад'],
    ['away', { status: 'away' }, 'отошёл'],
    ['unknown status as is', { status: 'busy' }, 'busy'],
  ];
  for (const [name, fields, text] of cases) it(name, () => expect(contactStatusLine(contact('k', fields), now).text).toBe(text));

  it('names a chat by alias, nickname, or the start of the key', () => {
    const direct = chat(1, { peer_key: 'ABCDEFGHIJKLMNOP' });
    expect(chatTitle(direct, contact('ABCDEFGHIJKLMNOP', { local_alias: 'Мишка' }), [])).toBe('Мишка');
    expect(chatTitle(direct, contact('ABCDEFGHIJKLMNOP', { nickname: 'bear' }), [])).toBe('bear');
    expect(chatTitle(direct, undefined, [])).toBe('ABCDEFGHIJKL...');
    expect(chatTitle(chat(2, { chat_type: 'group', group_name: null }), undefined, [member('a', 'x'), member('b', 'y')])).toBe(
      'Группа (2)',
    );
  });
});
