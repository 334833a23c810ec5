import type { Contact } from '../native/records';

// The folders in use: the distinct non-empty folders of all contacts, in
// UTF-16 code unit order. A folder exists only while a contact is in it.
export function foldersInUse(contacts: readonly Contact[]): string[] {
  const names = new Set<string>();
  for (const contact of contacts) if (contact.local_folder) names.add(contact.local_folder);
  return [...names].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}
