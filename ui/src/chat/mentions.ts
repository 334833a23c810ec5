import type { GroupMember } from '../native/records';

export interface MentionCandidate {
  publicKey: string;
  name: string;
}

// The text after the last "@", while it holds no blank; null when no mention is being typed.
export function mentionQuery(text: string): string | null {
  const at = text.lastIndexOf('@');
  if (at < 0) return null;
  const rest = text.slice(at + 1);
  return /\s/.test(rest) ? null : rest;
}

export function mentionCandidates(text: string, members: readonly GroupMember[], ownKey: string | undefined): MentionCandidate[] {
  const query = mentionQuery(text);
  if (query === null) return [];
  const wanted = query.toLowerCase();
  return members
    .filter((member) => member.public_key !== ownKey && member.nickname.toLowerCase().includes(wanted))
    .map((member) => ({ publicKey: member.public_key, name: member.nickname }));
}

export function applyMention(text: string, name: string): string {
  const at = text.lastIndexOf('@');
  return `${at < 0 ? text : text.slice(0, at)}@${name} `;
}
