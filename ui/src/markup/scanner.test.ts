// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { referenceMarkup } from './fuzz/regexReference';
import { HOSTILE_SHAPES, hostileText, ordinaryText } from './hostileTexts';
import { plainText } from './plainText';
import { readMarkup } from './scanner';

// Every text of up to `length` characters from an alphabet.
function* allTexts(alphabet: readonly string[], length: number): Generator<string> {
  yield '';
  if (length === 0) return;
  for (const shorter of allTexts(alphabet, length - 1)) {
    if (shorter.length === length - 1) for (const char of alphabet) yield shorter + char;
  }
}

// The fastest of a few runs of each of two works, taken in turns, so that the
// load of a shared machine falls on both alike.
function fastestOfEach(first: () => void, second: () => void): [number, number] {
  const best: [number, number] = [Infinity, Infinity];
  for (let run = 0; run < 7; run += 1) {
    [first, second].forEach((work, index) => {
      const start = performance.now();
      work();
      best[index] = Math.min(best[index], performance.now() - start);
    });
  }
  return best;
}

describe('readMarkup', () => {
  it('reads every short text of markup characters as the pattern reader did', () => {
    const alphabet = ['`', '*', '~', '\n', 'a', ' ', '>', '#', '-', '1', '.', '\r'];
    for (const text of allTexts(alphabet, 4)) expect(readMarkup(text), JSON.stringify(text)).toEqual(referenceMarkup(text));
  });

  it.each([
    '```a```b```',
    '```a```b\n```c```',
    '```a\n```b\n```',
    '````x````',
    'a```b\nc```d```',
    '```\n\n```',
    '``a`b``c`',
    '***a***',
    '**a*b**c*',
    '~~a~b~~ ~~c~~',
    '*a**b*',
    '`*a*` *b* `c',
    '1. x\r',
    '- a\u2028b',
    '12.  x\n3.x\n+ y',
    '# \n#  x\n#### y\n> \n>> z',
  ])('reads %j as the pattern reader did', (text) => {
    expect(readMarkup(text)).toEqual(referenceMarkup(text));
  });

  it('reads an unclosed fence as text', () => {
    expect(readMarkup('```js\nconst a')).toEqual([
      {
        kind: 'lines',
        lines: [
          { kind: 'line', runs: [{ kind: 'text', text: '```js' }] },
          { kind: 'line', runs: [{ kind: 'text', text: 'const a' }] },
        ],
      },
    ]);
  });
});

describe('plain form of hostile texts', () => {
  // A shape read in time that grows with the square of its length costs
  // a thousand times an ordinary message of that length.
  const length = 100_000;
  const ordinary = ordinaryText(length);
  it.each(HOSTILE_SHAPES)('reads %s in time of the order of an ordinary message', (_name, unit, head) => {
    const text = hostileText(length, unit, head);
    const [hostile, usual] = fastestOfEach(
      () => plainText(text),
      () => plainText(ordinary),
    );
    expect(hostile).toBeLessThan(50 * usual);
  });
});
