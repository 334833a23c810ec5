// The poll record the service answers and a poll message's text holds. It comes
// from the service, so every member is checked before use.
import { parseJsonObject } from '../kit/fileRecord';
import { counted, VOTE_WORDS } from '../kit/plural';

export interface PollOption {
  text: string;
  vote_count: number;
}

export interface PollRecord {
  id: string | number;
  question: string;
  options: PollOption[];
  total_votes: number;
  my_votes: number[];
  is_multiple: boolean;
  is_anonymous: boolean;
  is_closed: boolean;
}

const isCount = (value: unknown): value is number => typeof value === 'number' && Number.isInteger(value) && value >= 0;

export function parsePollRecord(text: string): PollRecord | null {
  const record = parseJsonObject(text);
  if (!record) return null;
  const id = record.id;
  if (typeof id !== 'string' && typeof id !== 'number') return null;
  if (typeof record.question !== 'string' || !Array.isArray(record.options)) return null;
  const options: PollOption[] = [];
  for (const option of record.options) {
    if (typeof option !== 'object' || option === null) return null;
    const { text: label, vote_count } = option as Record<string, unknown>;
    if (typeof label !== 'string') return null;
    options.push({ text: label, vote_count: isCount(vote_count) ? vote_count : 0 });
  }
  const myVotes = Array.isArray(record.my_votes) ? record.my_votes.filter(isCount) : [];
  return {
    id,
    question: record.question,
    options,
    total_votes: isCount(record.total_votes) ? record.total_votes : 0,
    my_votes: myVotes,
    is_multiple: record.is_multiple === true,
    is_anonymous: record.is_anonymous === true,
    is_closed: record.is_closed === true,
  };
}

// An option's share in whole percent, halves rounded up; 0 without votes.
export function optionShare(voteCount: number, totalVotes: number): number {
  if (totalVotes <= 0) return 0;
  return Math.round((voteCount / totalVotes) * 100);
}

// "1 голос", "3 голоса", "0 голосов", "21 голос".
export function votesLabel(totalVotes: number): string {
  return counted(totalVotes, VOTE_WORDS);
}

// The selection after a click on an option.
export function toggleChoice(selection: readonly number[], index: number, multiple: boolean): number[] {
  if (!multiple) return [index];
  return selection.includes(index) ? selection.filter((chosen) => chosen !== index) : [...selection, index];
}

export const MAX_POLL_OPTIONS = 10;
export const MIN_POLL_OPTIONS = 2;

// What "Создать" sends: the trimmed question and the options that are not blank,
// untrimmed; null while the poll is not complete.
export function pollDraft(question: string, options: readonly string[]): { question: string; options: string[] } | null {
  const kept = options.filter((option) => option.trim() !== '');
  const trimmed = question.trim();
  if (!trimmed || kept.length < MIN_POLL_OPTIONS) return null;
  return { question: trimmed, options: kept };
}
