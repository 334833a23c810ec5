// The open chat's list as the rows it shows, one after another: each day's
// label before its messages. The virtual list renders only the rows near the
// view, so every row has a key that stays with it when older pages come in.
import type { StoredMessage } from '../native/records';
import { groupByDay } from './dayGroups';

export type ListEntry = { kind: 'day'; key: string; label: string } | { kind: 'message'; key: string; message: StoredMessage };

export function listEntries(messages: readonly StoredMessage[], now: Date): ListEntry[] {
  const entries: ListEntry[] = [];
  for (const group of groupByDay(messages, (message) => message.timestamp, now)) {
    entries.push({ kind: 'day', key: `day ${group.key}`, label: group.label });
    for (const message of group.items) entries.push({ kind: 'message', key: `message ${message.id}`, message });
  }
  return entries;
}

// Whether the row is one the keyboard walks through: a message of a person
// (a system line is text between them).
export const isFocusableEntry = (entry: ListEntry) => entry.kind === 'message' && entry.message.content_type !== 'system';
