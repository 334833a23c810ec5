// The light markup of messages and posts, read once into pieces that the
// renderer of bubbles and the plain form of previews and toasts both draw from.
//
// The text comes from strangers, so it is read in one pass: every search moves
// forward from where the last one stopped, and no position is looked at more
// than a fixed number of times. (The earlier patterns backtracked: an opening
// fence with no end, followed by 160 000 characters, took seconds.) What is
// read is what those patterns read:
// - a fence is "```", a label up to the end of its line, then the code up to
//   the next "```"; when the text's last "```" stands on the opening line, the
//   label ends there and the code is empty. A fence with no end is text;
// - a line is a heading ("# ", "## ", "### " and more), a quote ("> "), a list
//   item ("- ", "* ", "+ " or "12. " and more, with no line break character in
//   the item), a blank line, or a plain line;
// - within a line, code runs "`…`" come first; emphasis ("~~…~~", "**…**",
//   "*…*", nothing nested) is looked for in the text between them.
import { headingOf, QUOTE_PREFIX } from './patterns';

export type InlineKind = 'text' | 'code' | 'strong' | 'emphasis' | 'strike';

export interface InlineRun {
  kind: InlineKind;
  // The run's characters without its markers.
  text: string;
}

export type Heading = NonNullable<ReturnType<typeof headingOf>>;

export type MarkupLine =
  | { kind: 'heading'; heading: Heading; runs: InlineRun[] }
  | { kind: 'quote'; runs: InlineRun[] }
  | { kind: 'item'; numbered: boolean; runs: InlineRun[] }
  | { kind: 'blank' }
  | { kind: 'line'; runs: InlineRun[] };

export type MarkupPiece = { kind: 'fence'; code: string } | { kind: 'lines'; lines: MarkupLine[] };

const FENCE_MARK = '```';

// The first index of a character at or after a position, for positions that
// only grow: each stretch of the text is searched once.
class ForwardSearch {
  private searchedFrom = Infinity;
  private foundAt = -1;

  constructor(
    private readonly text: string,
    private readonly char: string,
  ) {}

  from(position: number): number {
    const known = this.searchedFrom <= position && (this.foundAt === -1 || this.foundAt >= position);
    if (!known) {
      this.searchedFrom = position;
      this.foundAt = this.text.indexOf(this.char, position);
    }
    return this.foundAt;
  }
}

function pushText(runs: InlineRun[], text: string) {
  if (text !== '') runs.push({ kind: 'text', text });
}

// Emphasis in text that holds no code run, in the order and with the bounds of
// "~~[^~]+~~", "**[^*]+**", "*[^*]+*" tried at each position.
function pushEmphasis(runs: InlineRun[], text: string) {
  if (!text.includes('*') && !text.includes('~')) return pushText(runs, text);
  const tilde = new ForwardSearch(text, '~');
  const star = new ForwardSearch(text, '*');
  let plainFrom = 0;
  let at = 0;
  while (at < text.length) {
    let kind: InlineKind | null = null;
    let close = -1;
    const marker = text[at];
    const doubled = text[at + 1] === marker;
    if (marker === '~' && doubled) {
      close = tilde.from(at + 2);
      if (close > at + 2 && text[close + 1] === '~') kind = 'strike';
    } else if (marker === '*' && doubled) {
      close = star.from(at + 2);
      if (close > at + 2 && text[close + 1] === '*') kind = 'strong';
    } else if (marker === '*') {
      close = star.from(at + 1);
      if (close > at + 1) kind = 'emphasis';
    }
    if (kind === null) {
      at += 1;
      continue;
    }
    const width = kind === 'emphasis' ? 1 : 2;
    pushText(runs, text.slice(plainFrom, at));
    runs.push({ kind, text: text.slice(at + width, close) });
    at = close + width;
    plainFrom = at;
  }
  pushText(runs, text.slice(plainFrom));
}

// Code runs are a backtick, at least one other character, and the next backtick.
export function readInline(text: string): InlineRun[] {
  const runs: InlineRun[] = [];
  let plainFrom = 0;
  let open = text.indexOf('`');
  while (open >= 0) {
    const close = text.indexOf('`', open + 1);
    if (close < 0) break;
    if (close === open + 1) {
      // "``" holds no code; the second backtick may open a run.
      open = close;
      continue;
    }
    pushEmphasis(runs, text.slice(plainFrom, open));
    runs.push({ kind: 'code', text: text.slice(open + 1, close) });
    plainFrom = close + 1;
    open = text.indexOf('`', plainFrom);
  }
  pushEmphasis(runs, text.slice(plainFrom));
  return runs;
}

const isDigit = (char: string | undefined) => char !== undefined && char >= '0' && char <= '9';
const LINE_BREAK_CHARACTERS = ['\r', '\u2028', '\u2029'];

// A list item's text and whether it is numbered; null for any other line.
function listItemOf(line: string): { numbered: boolean; text: string } | null {
  let textFrom = -1;
  let numbered = false;
  if ((line[0] === '-' || line[0] === '*' || line[0] === '+') && line[1] === ' ') {
    textFrom = 2;
  } else {
    let digits = 0;
    while (isDigit(line[digits])) digits += 1;
    if (digits > 0 && line[digits] === '.' && line[digits + 1] === ' ') {
      textFrom = digits + 2;
      numbered = true;
    }
  }
  if (textFrom < 0 || textFrom >= line.length) return null;
  const text = line.slice(textFrom);
  if (LINE_BREAK_CHARACTERS.some((char) => text.includes(char))) return null;
  return { numbered, text };
}

const BLANK_LINE: MarkupLine = Object.freeze({ kind: 'blank' });

export function readLine(line: string): MarkupLine {
  const heading = headingOf(line);
  if (heading) return { kind: 'heading', heading, runs: readInline(line.slice(heading.prefix.length)) };
  if (line.startsWith(QUOTE_PREFIX)) return { kind: 'quote', runs: readInline(line.slice(QUOTE_PREFIX.length)) };
  const item = listItemOf(line);
  if (item) return { kind: 'item', numbered: item.numbered, runs: readInline(item.text) };
  if (line === '') return BLANK_LINE;
  return { kind: 'line', runs: readInline(line) };
}

function pushLines(pieces: MarkupPiece[], text: string) {
  if (text !== '') pieces.push({ kind: 'lines', lines: text.split('\n').map(readLine) });
}

export function readMarkup(text: string): MarkupPiece[] {
  const pieces: MarkupPiece[] = [];
  // A fence needs a "```" after its opening one; the last one bounds them all.
  const lastMark = text.lastIndexOf(FENCE_MARK);
  let plainFrom = 0;
  for (;;) {
    const open = text.indexOf(FENCE_MARK, plainFrom);
    if (open < 0 || lastMark < open + FENCE_MARK.length) break;
    const labelFrom = open + FENCE_MARK.length;
    const lineEnd = text.indexOf('\n', labelFrom);
    let codeFrom: number;
    let close: number;
    if (lineEnd >= 0 && lastMark > lineEnd) {
      codeFrom = lineEnd + 1;
      close = text.indexOf(FENCE_MARK, codeFrom);
    } else {
      codeFrom = lastMark;
      close = lastMark;
    }
    pushLines(pieces, text.slice(plainFrom, open));
    pieces.push({ kind: 'fence', code: text.slice(codeFrom, close) });
    plainFrom = close + FENCE_MARK.length;
  }
  pushLines(pieces, text.slice(plainFrom));
  return pieces;
}
