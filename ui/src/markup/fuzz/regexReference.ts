// The markup as the earlier, pattern-based reader read it: the reference that
// the scanner must agree with on every text short enough for these patterns,
// which backtrack (an unclosed fence costs the square of its length).
import { headingOf, QUOTE_PREFIX } from '../patterns';
import type { InlineKind, InlineRun, MarkupLine, MarkupPiece } from '../scanner';

const FENCE = /```([^\n]*)\n?([\s\S]*?)```/g;
const INLINE_CODE = /`[^`]+`/g;
const EMPHASIS = /~~[^~]+~~|\*\*[^*]+\*\*|\*[^*]+\*/g;
const LIST_ITEM = /^(?:[-*+]|(\d+)\.) (.+)$/;

// The pieces of a text between the matches of a pattern, and the matches.
function split(text: string, pattern: RegExp, match: (run: string) => void, rest: (piece: string) => void) {
  let last = 0;
  for (const found of text.matchAll(pattern)) {
    const start = found.index ?? 0;
    if (start > last) rest(text.slice(last, start));
    match(found[0]);
    last = start + found[0].length;
  }
  if (last < text.length) rest(text.slice(last));
}

const emphasisKind = (run: string): InlineKind =>
  run.startsWith('~~') ? 'strike' : run.startsWith('**') ? 'strong' : 'emphasis';

function referenceInline(text: string): InlineRun[] {
  const runs: InlineRun[] = [];
  split(
    text,
    INLINE_CODE,
    (code) => runs.push({ kind: 'code', text: code.slice(1, -1) }),
    (piece) =>
      split(
        piece,
        EMPHASIS,
        (run) => {
          const kind = emphasisKind(run);
          runs.push({ kind, text: kind === 'emphasis' ? run.slice(1, -1) : run.slice(2, -2) });
        },
        (rest) => runs.push({ kind: 'text', text: rest }),
      ),
  );
  // The scanner gives one text run for what lies between two marked runs.
  return runs.reduce<InlineRun[]>((joined, run) => {
    const previous = joined[joined.length - 1];
    if (previous?.kind === 'text' && run.kind === 'text') previous.text += run.text;
    else joined.push({ ...run });
    return joined;
  }, []);
}

function referenceLine(line: string): MarkupLine {
  const heading = headingOf(line);
  if (heading) return { kind: 'heading', heading, runs: referenceInline(line.slice(heading.prefix.length)) };
  if (line.startsWith(QUOTE_PREFIX)) return { kind: 'quote', runs: referenceInline(line.slice(QUOTE_PREFIX.length)) };
  const item = LIST_ITEM.exec(line);
  if (item) return { kind: 'item', numbered: item[1] !== undefined, runs: referenceInline(item[2]) };
  if (line === '') return { kind: 'blank' };
  return { kind: 'line', runs: referenceInline(line) };
}

export function referenceMarkup(text: string): MarkupPiece[] {
  const pieces: MarkupPiece[] = [];
  let last = 0;
  for (const fence of text.matchAll(FENCE)) {
    const start = fence.index ?? 0;
    if (start > last) pieces.push({ kind: 'lines', lines: text.slice(last, start).split('\n').map(referenceLine) });
    pieces.push({ kind: 'fence', code: fence[2] });
    last = start + fence[0].length;
  }
  if (last < text.length) pieces.push({ kind: 'lines', lines: text.slice(last).split('\n').map(referenceLine) });
  return pieces;
}
