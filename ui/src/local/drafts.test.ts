import { beforeEach, describe, expect, it } from 'vitest';
import { answerDrafts } from '../test/draftStore';
import { installFakeBridge, type FakeBridge } from '../test/fakeBridge';
import { loadDraft, saveDraft } from './drafts';

let bridge: FakeBridge;
beforeEach(() => {
  localStorage.clear();
  bridge = installFakeBridge();
  answerDrafts(bridge);
});

describe('drafts', () => {
  it('stores a text as typed and a blank one as none, never in local storage', async () => {
    await saveDraft(3, '  черновик \n');
    expect(await loadDraft(3)).toBe('  черновик \n');
    await saveDraft(3, ' \n ');
    expect(await loadDraft(3)).toBe('');
    expect(bridge.callsOf('save_draft')).toEqual([
      { chatId: 3, text: '  черновик \n' },
      { chatId: 3, text: '' },
    ]);
    expect(localStorage.length).toBe(0);
  });
});
