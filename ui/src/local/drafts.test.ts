import { beforeEach, describe, expect, it } from 'vitest';
import { loadDraft, saveDraft } from './drafts';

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
});
