import type { Contact } from '../native/records';

export interface UserSearchResult {
  pk: string;
  nick: string;
}

export const MIN_USER_QUERY_LENGTH = 2;

export function normalisedUserQuery(query: string): string {
  return query.trim().toLowerCase().replace(/^@/, '');
}

// People the page knows: the stored contacts (no peer discovery exists), each
// key once and never the user's own.
export function searchUsers(query: string, contacts: Contact[], ownKey: string | undefined): UserSearchResult[] {
  const wanted = normalisedUserQuery(query);
  if (wanted.length < MIN_USER_QUERY_LENGTH) return [];
  const seen = new Set<string>();
  const results: UserSearchResult[] = [];
  for (const contact of contacts) {
    const nick = contact.local_alias || contact.nickname;
    const matches = nick.toLowerCase().includes(wanted) || contact.public_key.toLowerCase().includes(wanted);
    if (!matches || contact.public_key === ownKey || seen.has(contact.public_key)) continue;
    seen.add(contact.public_key);
    results.push({ pk: contact.public_key, nick });
  }
  return results;
}
