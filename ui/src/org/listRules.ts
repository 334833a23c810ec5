// Pure rules of the workspace lists: identity by `id`, replacing keeps the order.
import type { OrgMessage, OrgReaction } from '../native/orgRecords';

interface WithId {
  id: string;
}

export function replaceById<T extends WithId>(items: readonly T[], replacement: T): T[] {
  return items.map((item) => (item.id === replacement.id ? replacement : item));
}

// A message put first, unless one with its id is listed already.
export function withMessageFirst(messages: readonly OrgMessage[], message: OrgMessage): OrgMessage[] {
  return messages.some((listed) => listed.id === message.id) ? [...messages] : [message, ...messages];
}

// An item appended, or moved to the end with the new data when its id is listed.
export function withItemLast<T extends WithId>(items: readonly T[], item: T): T[] {
  return [...items.filter((listed) => listed.id !== item.id), item];
}

// An item appended, unless one with its id is listed already.
export function withAppended<T extends WithId>(items: readonly T[], item: T): T[] {
  return items.some((listed) => listed.id === item.id) ? [...items] : [...items, item];
}

export function markedDeleted(messages: readonly OrgMessage[], id: string): OrgMessage[] {
  return messages.map((message) => (message.id === id ? { ...message, is_deleted: true, content: '' } : message));
}

export function withReactions(messages: readonly OrgMessage[], id: string, reactions: OrgReaction[]): OrgMessage[] {
  return messages.map((message) => (message.id === id ? { ...message, reactions } : message));
}

// A broadcast's summaries carry the `mine` of whichever member the service
// addressed; the user's own marks are those the user's own answers gave.
export function withOwnMarks(
  summaries: readonly OrgReaction[],
  previous: readonly OrgReaction[] | null | undefined,
): OrgReaction[] {
  return summaries.map((summary) => ({
    ...summary,
    mine: previous?.some((own) => own.emoji === summary.emoji && own.mine) ?? false,
  }));
}

// An item put first, after dropping one listed with its id.
export function withItemFirst<T extends WithId>(items: readonly T[], item: T): T[] {
  return [item, ...items.filter((listed) => listed.id !== item.id)];
}

// Whether an answer is a record and not null or a stray value.
export function isRecord<T>(value: T | null | undefined): value is T {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export const listOrEmpty = <T>(value: T[] | null | undefined): T[] => (Array.isArray(value) ? value : []);

// A create or edit answered without a record.
export const NO_RECORD = 'no record in the answer';

export function recordOrFail<T>(answer: T | null | undefined): T {
  if (!isRecord(answer)) throw NO_RECORD;
  return answer;
}
