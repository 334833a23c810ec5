// Drafts and the remembered e-mail were once kept in the web view's local
// storage, a plain SQLite file beside the encrypted database. At start, what is
// left there is written through the native commands and only then removed, so
// a failed write keeps the text for the next start.
import * as native from '../native/commands';
import { readLocal, removeLocal } from '../prefs/localPrefs';

const DRAFT_KEY = /^lumora_draft_([1-9][0-9]{0,15})$/;
const EMAIL_KEY = 'lumora_email';

function localKeys(): string[] {
  try {
    return Object.keys(window.localStorage);
  } catch {
    return [];
  }
}

async function moveDraft(key: string, chatId: number): Promise<void> {
  const text = readLocal(key);
  if (text === null) return;
  try {
    await native.saveDraft(chatId, text.trim() ? text : '');
  } catch (reason) {
    // The chat is gone, and a draft stored for it would have gone with it.
    if (String(reason) !== native.NO_SUCH_CHAT) return;
  }
  removeLocal(key);
}

async function moveEmail(): Promise<void> {
  const email = readLocal(EMAIL_KEY);
  if (email === null) return;
  // One remembered natively was written later than any left here.
  if ((await native.getRememberedEmail()) === null) await native.saveRememberedEmail(email);
  removeLocal(EMAIL_KEY);
}

export async function moveLocalTextsToDatabase(): Promise<void> {
  for (const key of localKeys()) {
    const chatId = DRAFT_KEY.exec(key)?.[1];
    if (chatId !== undefined) await moveDraft(key, Number(chatId));
  }
  await moveEmail().catch(() => {});
}

// Sign-out: the database's drafts go natively; any left here goes too.
export function forgetLocalDrafts(): void {
  for (const key of localKeys()) if (DRAFT_KEY.test(key)) removeLocal(key);
}
