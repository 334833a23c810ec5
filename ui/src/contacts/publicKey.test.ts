// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { isPublicKeyText } from './publicKey';

describe('isPublicKeyText', () => {
  it.each([
    ['3WAjyrF65J4mLUm4eaPKtwYRiqT6t1N3WhAwwheyZpw3', true],
    ['Cvh7cQjy9y4bQFopRJ61BJVRSJLq92wLt85Kdt7eXAF', true],
    // 31 bytes
    ['5SV2hdVK1ZezefdyJMyk8fvkE9qZvZshnqmvg28eJp', false],
    // letters outside the alphabet
    ['0OIl0OIl0OIl0OIl0OIl0OIl0OIl0OIl0OIl0OIl0OIl', false],
    ['3WAjyrF65J4mLUm4eaPKtwYRiqT6t1N3WhAwwheyZpw3 ', false],
    ['', false],
  ])('%j is a key: %j', (text, valid) => {
    expect(isPublicKeyText(text)).toBe(valid);
  });
});
