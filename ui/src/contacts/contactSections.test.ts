// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { contact } from '../test/fixtures';
import { contactSections } from './contactSections';

const keys = (list: { public_key: string }[]) => list.map((entry) => entry.public_key);

describe('contactSections', () => {
  it('keeps favourites out of folders and sorts folders by code units', () => {
    const sections = contactSections([
      contact('fav', { is_favorite: true, local_folder: 'Only favourites' }),
      contact('b', { local_folder: 'работа' }),
      contact('c', { local_folder: 'Zoo' }),
      contact('d'),
      contact('e', { local_folder: 'apple' }),
      contact('f', { local_folder: 'Zoo' }),
      contact('g', { local_folder: '' }),
    ]);
    expect(keys(sections.favourites)).toEqual(['fav']);
    expect(sections.flat).toBeNull();
    expect(sections.folders.map((folder) => [folder.folder, folder.collapseId, keys(folder.contacts)])).toEqual([
      ['Zoo', 'Zoo', ['c', 'f']],
      ['apple', 'apple', ['e']],
      ['работа', 'работа', ['b']],
      [null, '__unassigned__', ['d', 'g']],
    ]);
  });

  it('lists the others flat when none of them has a folder', () => {
    const sections = contactSections([contact('a'), contact('fav', { is_favorite: true, local_folder: 'X' })]);
    expect(keys(sections.flat ?? [])).toEqual(['a']);
    expect(sections.folders).toEqual([]);
  });

  it('shows no unassigned group when every other contact has a folder', () => {
    const sections = contactSections([contact('a', { local_folder: 'X' })]);
    expect(sections.folders.map((folder) => folder.folder)).toEqual(['X']);
  });
});
