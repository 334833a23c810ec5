// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { contact } from '../test/fixtures';
import { filterContacts } from './contactFilter';

const HEX_KEY = 'a1b2c3d4e5f60718293a4b5c6d7e8f90aabb';
const contacts = [
  contact('Fox1KeyAbc', { nickname: 'Лиса', local_alias: 'Рыжая' }),
  contact(HEX_KEY, { nickname: 'Hex' }),
  { ...contact('Owl2Key', { nickname: 'Сова' }), custom_id: 'owl_01' },
  contact('Deadbeef', { nickname: `name ${HEX_KEY}` }),
];
const names = (search: string) => filterContacts(contacts, search).map((entry) => entry.nickname);

describe('filterContacts', () => {
  it.each([
    ['', ['Лиса', 'Hex', 'Сова', `name ${HEX_KEY}`]],
    ['   ', ['Лиса', 'Hex', 'Сова', `name ${HEX_KEY}`]],
    ['лис', ['Лиса']],
    ['ЛИС ', ['Лиса']],
    ['рыж', ['Лиса']],
    ['fox1', ['Лиса']],
    ['OWL_', ['Сова']],
    // "@" alone matches everyone, also contacts without a short id
    ['@', ['Лиса', 'Hex', 'Сова', `name ${HEX_KEY}`]],
    ['@owl', ['Сова']],
    ['@лис', []],
    // 32 or more hex digits match a key prefix only, never a name
    [HEX_KEY.slice(0, 32), ['Hex']],
    [HEX_KEY.slice(0, 32).toUpperCase(), ['Hex']],
    [HEX_KEY.slice(2, 34), []],
    // fewer hex digits are an ordinary substring search
    ['deadbeef', ['name ' + HEX_KEY]],
  ])('%j keeps %j', (search, expected) => {
    expect(names(search)).toEqual(expected);
  });
});
