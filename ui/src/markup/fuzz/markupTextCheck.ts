// One input of the markup fuzz target: the scanner must read it as the pattern
// reader did (on inputs short enough for those patterns), and the plain form
// and the renderer must take it without throwing. Shared by the fuzz loop and
// the replay of its corpus in the unit tests.
import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { isDeepStrictEqual } from 'node:util';
import { renderRichText } from '../../kit/richText';
import { plainText } from '../plainText';
import { readMarkup } from '../scanner';
import { referenceMarkup } from './regexReference';

// Beyond this the reference's backtracking costs more than the check is worth.
export const REFERENCE_LENGTH_LIMIT = 2048;

export class MarkupMismatch extends Error {}

export function checkMarkupText(text: string): void {
  const pieces = readMarkup(text);
  if (text.length <= REFERENCE_LENGTH_LIMIT && !isDeepStrictEqual(pieces, referenceMarkup(text)))
    throw new MarkupMismatch(`the scanner and the pattern reader disagree on ${JSON.stringify(text)}`);
  plainText(text);
  renderToStaticMarkup(createElement('div', null, renderRichText(text, { loadRemotePictures: false })));
}
