import { beforeEach, describe, expect, it } from 'vitest';
import { answerDrafts } from '../test/draftStore';
import { installFakeBridge, type FakeBridge } from '../test/fakeBridge';
import { moveLocalTextsToDatabase } from './movedTexts';

let bridge: FakeBridge;
let drafts: Map<number, string>;
let email: string | null;

beforeEach(() => {
  localStorage.clear();
  email = null;
  bridge = installFakeBridge()
    .answer('get_remembered_email', () => email)
    .answer('save_remembered_email', (args: Record<string, unknown>) => {
      email = args.email as string;
      return null;
    });
  drafts = answerDrafts(bridge);
});

describe('moving local texts into the database', () => {
  it('writes every draft and the e-mail natively, then removes them here, leaving other keys', async () => {
    localStorage.setItem('lumora_draft_3', '  как есть \n');
    localStorage.setItem('lumora_draft_12', 'второй');
    localStorage.setItem('lumora_draft_5', '   ');
    localStorage.setItem('lumora_draft_x', 'не черновик');
    localStorage.setItem('lumora_email', 'me@example.org');
    localStorage.setItem('lumora_theme', 'dark');
    await moveLocalTextsToDatabase();
    expect(Object.fromEntries(drafts)).toEqual({ 3: '  как есть \n', 12: 'второй' });
    expect(email).toBe('me@example.org');
    expect(Object.keys(localStorage).sort()).toEqual(['lumora_draft_x', 'lumora_theme']);
    // Nothing left: a second start asks nothing.
    const calls = bridge.calls.length;
    await moveLocalTextsToDatabase();
    expect(bridge.calls.length).toBe(calls);
  });

  it('keeps a text whose write fails, and drops the draft of a chat that is gone', async () => {
    bridge.answer('save_draft', ({ chatId }: Record<string, unknown>) => {
      throw new Error(chatId === 4 ? 'No such chat' : 'database is locked');
    });
    bridge.fail('save_remembered_email', 'database is locked');
    localStorage.setItem('lumora_draft_3', 'сохранить');
    localStorage.setItem('lumora_draft_4', 'чат удалён');
    localStorage.setItem('lumora_email', 'me@example.org');
    await moveLocalTextsToDatabase();
    expect(localStorage.getItem('lumora_draft_3')).toBe('сохранить');
    expect(localStorage.getItem('lumora_draft_4')).toBeNull();
    expect(localStorage.getItem('lumora_email')).toBe('me@example.org');
  });

  it('keeps an e-mail the database already remembers, which is the newer', async () => {
    email = 'new@example.org';
    localStorage.setItem('lumora_email', 'old@example.org');
    await moveLocalTextsToDatabase();
    expect(email).toBe('new@example.org');
    expect(bridge.callsOf('save_remembered_email')).toEqual([]);
    expect(localStorage.getItem('lumora_email')).toBeNull();
  });
});
