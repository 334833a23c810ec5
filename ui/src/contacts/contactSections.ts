import type { Contact } from '../native/records';

// Collapse id of the contacts without a folder.
export const UNASSIGNED_FOLDER = '__unassigned__';

export interface FolderSection {
  // The folder's name, or null for the contacts without one.
  folder: string | null;
  collapseId: string;
  contacts: Contact[];
}

export interface ContactSections {
  favourites: Contact[];
  // Without folders the other contacts are listed flat.
  flat: Contact[] | null;
  folders: FolderSection[];
}

// Code-unit order: upper case before lower case, Latin before Cyrillic.
const byCodeUnits = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

export function contactSections(filtered: Contact[]): ContactSections {
  const favourites = filtered.filter((contact) => contact.is_favorite);
  const others = filtered.filter((contact) => !contact.is_favorite);
  const names = [...new Set(others.map((contact) => contact.local_folder).filter((name): name is string => !!name))];
  if (names.length === 0) return { favourites, flat: others, folders: [] };
  const folders: FolderSection[] = names.sort(byCodeUnits).map((folder) => ({
    folder,
    collapseId: folder,
    contacts: others.filter((contact) => contact.local_folder === folder),
  }));
  const unassigned = others.filter((contact) => !contact.local_folder);
  if (unassigned.length > 0) folders.push({ folder: null, collapseId: UNASSIGNED_FOLDER, contacts: unassigned });
  return { favourites, flat: null, folders };
}
