// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { avatarColor } from './avatarColor';

describe('avatarColor', () => {
  it.each([
    ['', '#FF6B6B'],
    ['a', '#FF8E53'],
    ['ab', '#C34B4B'],
    ['Лиса', '#00C9A7'],
    // a surrogate pair counts as two code units
    ['😀', '#F9F871'],
    // h leaves the 32-bit range here; wrapping it would give "#845EC2"
    ['3WAjyrF65J4mLUm4eaPKtwYRiqT6t1N3WhAwwheyZpw3', '#C34B4B'],
  ])('%j is drawn in %s', (text, colour) => {
    expect(avatarColor(text)).toBe(colour);
  });
});
