import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { highlightMatch } from './highlightMatch';

const marked = (name: string, query: string) => {
  const { container } = render(<span>{highlightMatch(name, query)}</span>);
  return [container.textContent, container.querySelector('mark')?.textContent ?? null];
};

describe('highlightMatch', () => {
  it.each([
    ['Лиса Патрикеевна', 'лис', 'Лис'],
    ['Лиса Патрикеевна', 'а п', 'а П'],
    ['Лиса Патрикеевна', 'лиса ', 'Лиса '],
    ['Лиса', 'лиса ', null],
    ['Лиса', '', null],
    ['Лиса', '@', null],
    ['@fox', '@f', '@f'],
    ['Лиса', 'волк', null],
  ])('%j with %j marks %j', (name, query, mark) => {
    expect(marked(name, query)).toEqual([name, mark]);
  });
});
