// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { avatarColor } from '../contacts/avatarColor';
import type { Chat } from '../native/records';
import { moveItem } from '../store/selection';
import { chat, contact } from '../test/fixtures';
import { GROUP_TAB_COLOUR, otherTabIds, previewLine, tabFacts, unpinnedTabIds } from './tabFacts';

const contacts = [
  contact('peer-1', { nickname: 'Лиса', local_alias: 'Рыжая', avatar_data: 'data:image/png;base64,AA' }),
  contact('peer-2', { nickname: 'Волк' }),
];

describe('what a tab shows', () => {
  it.each<[string, Chat, Partial<ReturnType<typeof tabFacts>>]>([
    ['a contact by its alias, with its picture', chat(1), { name: 'Рыжая', initial: 'Р', picture: 'data:image/png;base64,AA' }],
    ['a contact by its nickname, on its key colour', chat(2), { name: 'Волк', colour: avatarColor('peer-2'), picture: null }],
    [
      'a stranger by ten characters of its key',
      chat(3, { peer_key: 'ABCDEFGHIJKLMN' }),
      { name: 'ABCDEFGHIJ…', shortName: 'ABCDEFGHIJ…', initial: 'A' },
    ],
    [
      'a group without a name as "Группа", "G" on the group colour',
      chat(4, { chat_type: 'group', peer_key: null, group_name: null }),
      { name: 'Группа', initial: 'G', colour: GROUP_TAB_COLOUR },
    ],
    [
      'a named group by its name and initial',
      chat(5, { chat_type: 'group', peer_key: null, group_name: 'лесной совет' }),
      { name: 'лесной совет', shortName: 'лесной совет', initial: 'Л' },
    ],
    [
      'a long name cut to twelve characters',
      chat(6, { chat_type: 'group', peer_key: null, group_name: 'Очень длинное название' }),
      { shortName: 'Очень длинно…' },
    ],
    ['a chat without peer or group', chat(7, { peer_key: null }), { name: 'Чат', colour: '#888' }],
  ])('names %s', (_, tab, expected) => {
    expect(tabFacts(tab, [], contacts)).toMatchObject(expected);
  });

  it.each([
    ['the stored chat count first', [chat(1, { unread_count: 150 })], 150],
    ['the tab count without a stored chat', [], 3],
  ])('takes unread from %s', (_, chats, unread) => {
    expect(tabFacts(chat(1, { unread_count: 3 }), chats, contacts).unread).toBe(unread);
  });

  it('cuts the preview at 60 characters', () => {
    expect(previewLine('я'.repeat(60))).toBe('я'.repeat(60));
    expect(previewLine('я'.repeat(61))).toBe(`${'я'.repeat(60)}…`);
  });
});

describe('tab ordering rules', () => {
  const tabs = [1, 2, 3, 4, 5].map((id) => chat(id));

  it.each([
    ['the first tab onto the third', 0, 2, [2, 3, 1, 4, 5]],
    ['the last tab onto the first', 4, 0, [5, 1, 2, 3, 4]],
    ['a tab onto its neighbour', 1, 2, [1, 3, 2, 4, 5]],
    ['a drop outside the row changes nothing', 0, 9, [1, 2, 3, 4, 5]],
  ])('moving %s', (_, from, to, order) => {
    expect(moveItem(tabs, from, to).map((tab) => tab.id)).toEqual(order);
  });

  it.each([
    ['two pinned and three unpinned keep the pinned', new Set([2, 4]), [1, 3, 5]],
    ['nothing pinned closes all', new Set<number>(), [1, 2, 3, 4, 5]],
    ['all pinned closes nothing', new Set([1, 2, 3, 4, 5]), []],
  ])('"Закрыть все" with %s', (_, pinned, closed) => {
    expect(unpinnedTabIds(tabs, pinned)).toEqual(closed);
  });

  it('"Закрыть остальные" closes every other tab, pinned ones too', () => {
    expect(otherTabIds(tabs, 3)).toEqual([1, 2, 4, 5]);
  });
});
