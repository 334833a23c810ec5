// The markup fuzz target's corpus, replayed: an input that once failed it,
// added to the corpus, keeps failing here until it is mended.
import { readdirSync, readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { checkMarkupText } from './markupTextCheck';

const CORPUS = resolve(__dirname, '../../../../fuzz/corpus/markup_text');

describe('markup fuzz corpus', () => {
  it.each(readdirSync(CORPUS).sort())('%s reads as the pattern reader read it and draws', (name) => {
    expect(() => checkMarkupText(readFileSync(resolve(CORPUS, name), 'utf8'))).not.toThrow();
  });
});
