// The markup reader on the shapes that made pattern-based readers slow, at the
// length of a long message (run: npx vitest bench --run src/markup).
import { bench, describe } from 'vitest';
import { HOSTILE_SHAPES, hostileText, ordinaryText } from './hostileTexts';
import { plainText } from './plainText';
import { readMarkup } from './scanner';

const LENGTH = 160_000;

describe(`${LENGTH} characters`, () => {
  const ordinary = ordinaryText(LENGTH);
  bench('ordinary message, read', () => void readMarkup(ordinary));
  bench('ordinary message, plain form', () => void plainText(ordinary));
  for (const [name, unit, head] of HOSTILE_SHAPES) {
    const text = hostileText(LENGTH, unit, head);
    bench(`${name}, read`, () => void readMarkup(text));
    bench(`${name}, plain form`, () => void plainText(text));
  }
});
