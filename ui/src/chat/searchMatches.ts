import type { StoredMessage } from '../native/records';

export const shownText = (message: StoredMessage, texts: Readonly<Record<number, string>>) =>
  texts[message.id] ?? message.plaintext ?? '';

// Positions of the loaded messages whose shown text holds the query, in any letter case.
export function findMatches(
  messages: readonly StoredMessage[],
  texts: Readonly<Record<number, string>>,
  query: string,
): number[] {
  if (!query.trim()) return [];
  const wanted = query.toLowerCase();
  const positions: number[] = [];
  messages.forEach((message, index) => {
    if (shownText(message, texts).toLowerCase().includes(wanted)) positions.push(index);
  });
  return positions;
}

export interface HighlightPiece {
  text: string;
  match: boolean;
}

// The text cut at every occurrence of the query, taken literally and in any letter case.
export function splitHighlight(text: string, query: string): HighlightPiece[] {
  if (!query) return [{ text, match: false }];
  const pattern = new RegExp(`(${query.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')})`, 'gi');
  const wanted = query.toLowerCase();
  return text
    .split(pattern)
    .filter((piece) => piece !== '')
    .map((piece) => ({ text: piece, match: piece.toLowerCase() === wanted }));
}
