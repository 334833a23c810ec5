// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { optionShare, parsePollRecord, pollDraft, toggleChoice, votesLabel } from './pollRecord';

describe('poll shares and counts', () => {
  it('rounds each share on its own, halves up', () => {
    expect([1, 1, 1].map((count) => optionShare(count, 3))).toEqual([33, 33, 33]);
    expect(optionShare(1, 8)).toBe(13); // 12.5
    expect(optionShare(5, 0)).toBe(0);
    expect(optionShare(2, 2)).toBe(100);
  });

  it.each([
    [0, '0 голосов'],
    [1, '1 голос'],
    [2, '2 голоса'],
    [4, '4 голоса'],
    [5, '5 голосов'],
    [11, '11 голосов'],
    [21, '21 голос'],
    [22, '22 голоса'],
    [112, '112 голосов'],
  ])('names %i votes "%s"', (total, label) => {
    expect(votesLabel(total)).toBe(label);
  });
});

describe('choosing options', () => {
  it('keeps only the last choice of a single-choice poll', () => {
    expect(toggleChoice(toggleChoice([], 0, false), 2, false)).toEqual([2]);
  });
  it('adds and removes choices of a multiple-choice poll in the order chosen', () => {
    let selection = toggleChoice([], 2, true);
    selection = toggleChoice(selection, 0, true);
    expect(selection).toEqual([2, 0]);
    expect(toggleChoice(selection, 2, true)).toEqual([0]);
  });
});

describe('the poll draft', () => {
  it('drops blank options untrimmed and trims the question', () => {
    expect(pollDraft('  Когда? ', [' сейчас', '  ', 'потом '])).toEqual({ question: 'Когда?', options: [' сейчас', 'потом '] });
  });
  it('is incomplete with a blank question or fewer than two options', () => {
    expect(pollDraft('  ', ['a', 'b'])).toBeNull();
    expect(pollDraft('q', ['a', ' '])).toBeNull();
  });
});

describe('reading a poll record', () => {
  it('reads the service record', () => {
    const record = parsePollRecord(
      JSON.stringify({
        id: 'p1',
        question: 'q',
        options: [{ text: 'a', vote_count: 2 }, { text: 'b' }],
        total_votes: 2,
        my_votes: [0],
        is_multiple: true,
        is_anonymous: false,
        is_closed: false,
      }),
    );
    expect(record).toEqual({
      id: 'p1',
      question: 'q',
      options: [
        { text: 'a', vote_count: 2 },
        { text: 'b', vote_count: 0 },
      ],
      total_votes: 2,
      my_votes: [0],
      is_multiple: true,
      is_anonymous: false,
      is_closed: false,
    });
  });
  it.each(['not json', '[]', '{"question":"q","options":[]}', '{"id":1,"question":"q","options":[{"vote_count":1}]}'])(
    'refuses %s',
    (text) => {
      expect(parsePollRecord(text)).toBeNull();
    },
  );
});
