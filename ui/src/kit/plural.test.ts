import { describe, expect, it } from 'vitest';
import { counted, wordFor } from './plural';

const votes = { one: 'голос', few: 'голоса', many: 'голосов' };

describe('Russian plural forms', () => {
  it.each([
    [0, 'голосов'],
    [1, 'голос'],
    [2, 'голоса'],
    [4, 'голоса'],
    [5, 'голосов'],
    [11, 'голосов'],
    [12, 'голосов'],
    [14, 'голосов'],
    [21, 'голос'],
    [22, 'голоса'],
    [25, 'голосов'],
    [101, 'голос'],
    [111, 'голосов'],
  ])('%i takes "%s"', (count, word) => {
    expect(wordFor(count, votes)).toBe(word);
    expect(counted(count, votes)).toBe(`${count} ${word}`);
  });
});
