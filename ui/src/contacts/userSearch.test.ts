// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { contact } from '../test/fixtures';
import { searchUsers } from './userSearch';

const contacts = [
  contact('KeyFox', { nickname: 'Лиса', local_alias: 'Рыжая' }),
  contact('KeyWolf', { nickname: 'Волк' }),
  contact('KeyWolf', { nickname: 'Волк again' }),
  contact('MyOwnKey', { nickname: 'Я сам' }),
];
const nicks = (query: string) => searchUsers(query, contacts, 'MyOwnKey').map((result) => result.nick);

describe('searchUsers', () => {
  it.each([
    ['', []],
    ['в', []],
    ['@в', []],
    ['  @ВО ', ['Волк']],
    ['рыж', ['Рыжая']],
    // the alias is the name shown, so the stored nickname is not searched
    ['лиса', []],
    ['key', ['Рыжая', 'Волк']],
    ['я сам', []],
  ])('%j finds %j', (query, expected) => {
    expect(nicks(query)).toEqual(expected);
  });
});
