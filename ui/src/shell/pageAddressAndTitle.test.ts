// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { chat } from '../test/fixtures';
import { documentTitle } from './documentTitle';
import { popOutChatId } from './popOutChatId';

describe('pop-out chat id from the page address', () => {
  it.each([
    ['?chat=42', 42],
    ['?chat=42x', 42],
    ['?chat=007', 7],
    ['?chat=abc', null],
    ['?chat=', null],
    ['?chat=-3', null],
    ['', null],
    ['?other=1', null],
  ])('%j gives %j', (search, expected) => {
    expect(popOutChatId(search)).toBe(expected);
  });
});

describe('document title', () => {
  it.each([
    [[], 'Lumora'],
    [[0], 'Lumora'],
    [[3, 4], '(7) Lumora'],
    [[99], '(99) Lumora'],
    [[60, 40], '(99+) Lumora'],
  ])('unread counts %j give %j', (counts, title) => {
    expect(documentTitle(counts.map((unread, i) => chat(i + 1, { unread_count: unread })))).toBe(title);
  });

  it('counts a missing unread count as 0', () => {
    const missing = { ...chat(1), unread_count: undefined } as unknown as ReturnType<typeof chat>;
    expect(documentTitle([missing, chat(2, { unread_count: 2 })])).toBe('(2) Lumora');
  });
});
