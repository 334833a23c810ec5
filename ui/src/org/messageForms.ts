import { VOTE_WORDS, wordFor } from '../kit/plural';

// The forms an organisation message's plain text may take: an announcement, a
// kudos card or a poll whose votes are reactions. Tested in this order; anything
// else is rich text.
export type MessageForm =
  | { kind: 'announcement'; title: string; body: string }
  | { kind: 'kudos'; recipient: string; message: string }
  | { kind: 'poll'; question: string; options: string[] }
  | { kind: 'text' };

export const POLL_MARKS = ['1️⃣', '2️⃣', '3️⃣', '4️⃣', '5️⃣', '6️⃣'] as const;

const ANNOUNCE = '[announce:';
const KUDOS = '[kudos]';
const POLL = '[poll:';

export function messageForm(content: string): MessageForm {
  if (content.startsWith(ANNOUNCE) && content.includes(']')) {
    const end = content.indexOf(']');
    return { kind: 'announcement', title: content.slice(ANNOUNCE.length, end), body: content.slice(end + 1).trimStart() };
  }
  if (content.startsWith(KUDOS)) {
    const rest = content.slice(KUDOS.length).trim();
    const space = rest.search(/\s/);
    return space < 0
      ? { kind: 'kudos', recipient: rest, message: '' }
      : { kind: 'kudos', recipient: rest.slice(0, space), message: rest.slice(space + 1).trim() };
  }
  if (content.startsWith(POLL) && content.includes(']')) {
    const pieces = content
      .slice(POLL.length, content.indexOf(']'))
      .split('|')
      .map((piece) => piece.trim());
    if (pieces.length >= 3) return { kind: 'poll', question: pieces[0], options: pieces.slice(1) };
  }
  return { kind: 'text' };
}

// The text of a poll as the dialog sends it: blank options left out.
export function pollContent(question: string, options: readonly string[]): string {
  return `${POLL}${question.trim()}|${options.filter((option) => option.trim() !== '').join('|')}]`;
}

export function voteWord(total: number): string {
  return wordFor(total, VOTE_WORDS);
}

export const votePercent = (count: number, total: number) => (total === 0 ? 0 : Math.round((count / total) * 100));
