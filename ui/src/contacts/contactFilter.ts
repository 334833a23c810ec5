import type { Contact } from '../native/records';

// The contact record carries no short id today; the filter reads one when it does.
type SearchableContact = Contact & { custom_id?: string | null };

const KEY_PREFIX = /^[0-9a-fA-F]{32,}$/;

export function filterContacts(contacts: Contact[], search: string): Contact[] {
  const query = search.trim().toLowerCase();
  if (!query) return contacts;
  const shortIdOf = (contact: SearchableContact) => (contact.custom_id ?? '').toLowerCase();
  if (query.startsWith('@')) {
    const shortId = query.slice(1);
    return contacts.filter((contact) => shortIdOf(contact).includes(shortId));
  }
  if (KEY_PREFIX.test(query)) {
    return contacts.filter((contact) => contact.public_key.toLowerCase().startsWith(query));
  }
  return contacts.filter((contact) =>
    [contact.nickname, contact.public_key, contact.local_alias ?? '', shortIdOf(contact)].some((field) =>
      field.toLowerCase().includes(query),
    ),
  );
}
