import { beforeEach, describe, expect, it } from 'vitest';
import { COLLAPSED_FOLDERS_KEY, readCollapsedFolders, toggledFolders } from './collapsedFolders';

beforeEach(() => localStorage.clear());

describe('collapsed folders', () => {
  it.each([
    [null, []],
    ['not json', []],
    ['{"a":1}', []],
    ['["Работа", 3, "__unassigned__"]', ['Работа', '__unassigned__']],
  ])('stored %j reads as %j', (stored, expected) => {
    if (stored !== null) localStorage.setItem(COLLAPSED_FOLDERS_KEY, stored);
    expect([...readCollapsedFolders()]).toEqual(expected);
  });

  it('writes every toggle back', () => {
    const once = toggledFolders(new Set(), 'Работа');
    const twice = toggledFolders(once, '__unassigned__');
    expect(JSON.parse(localStorage.getItem(COLLAPSED_FOLDERS_KEY) ?? '')).toEqual(['Работа', '__unassigned__']);
    toggledFolders(twice, 'Работа');
    expect(JSON.parse(localStorage.getItem(COLLAPSED_FOLDERS_KEY) ?? '')).toEqual(['__unassigned__']);
  });
});
