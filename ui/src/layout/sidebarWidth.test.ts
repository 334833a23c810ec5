import { beforeEach, describe, expect, it } from 'vitest';
import { SIDEBAR_WIDTH_KEY, storedSidebarWidth } from './sidebarWidth';

beforeEach(() => localStorage.clear());

describe('storedSidebarWidth', () => {
  it.each([
    [null, 260],
    ['300', 300],
    ['500', 420],
    ['100', 180],
    ['310.7', 310],
    ['wide', 260],
  ])('stored %j gives %i', (stored, width) => {
    if (stored !== null) localStorage.setItem(SIDEBAR_WIDTH_KEY, stored);
    expect(storedSidebarWidth()).toBe(width);
  });
});
