import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge } from '../test/fakeBridge';
import { signOutAndForgetDrafts } from './signOut';

beforeEach(() => localStorage.clear());

describe('sign-out', () => {
  it('forgets every draft on sign-out, and none when the sign-out is refused', async () => {
    localStorage.setItem('lumora_draft_1', 'a');
    localStorage.setItem('lumora_draft_22', 'b');
    localStorage.setItem('lumora_theme', 'dark');
    const bridge = installFakeBridge().fail('sign_out', 'занято');
    await expect(signOutAndForgetDrafts()).rejects.toBe('занято');
    expect(localStorage.getItem('lumora_draft_1')).toBe('a');
    bridge.answer('sign_out', null);
    await signOutAndForgetDrafts();
    expect(Object.keys(localStorage)).toEqual(['lumora_theme']);
  });
});
