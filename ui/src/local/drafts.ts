// Unsent texts per chat in the web view's local storage.
import { readLocal, removeLocal, writeLocal } from '../prefs/localPrefs';

const PREFIX = 'lumora_draft_';

export const draftKey = (chatId: number) => `${PREFIX}${chatId}`;

export const loadDraft = (chatId: number) => readLocal(draftKey(chatId)) ?? '';

// A blank text leaves no draft behind.
export function saveDraft(chatId: number, text: string): void {
  if (text.trim()) writeLocal(draftKey(chatId), text);
  else removeLocal(draftKey(chatId));
}

export const removeDraft = (chatId: number) => removeLocal(draftKey(chatId));

export function removeAllDrafts(): void {
  let keys: string[] = [];
  try {
    keys = Object.keys(window.localStorage).filter((key) => key.startsWith(PREFIX));
  } catch {
    return;
  }
  for (const key of keys) removeLocal(key);
}
