import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge } from '../test/fakeBridge';
import { loadDraft, saveDraft } from './drafts';
import { signOutAndForgetDrafts } from './signOut';

beforeEach(() => localStorage.clear());

describe('drafts', () => {
  it('stores a text as typed and removes a blank one', () => {
    saveDraft(3, '  черновик \n');
    expect(localStorage.getItem('lumora_draft_3')).toBe('  черновик \n');
    expect(loadDraft(3)).toBe('  черновик \n');
    saveDraft(3, ' \n ');
    expect(localStorage.getItem('lumora_draft_3')).toBeNull();
    expect(loadDraft(3)).toBe('');
  });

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
