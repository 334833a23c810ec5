// Unsent texts per chat. They are kept in the encrypted database through the
// native commands rather than in the web view's local storage: that is a plain
// SQLite file beside the database, where a typed, unsent text would be the one
// text of the user's on disk in the clear.
import * as native from '../native/commands';

export const loadDraft = (chatId: number) => native.getDraft(chatId);

// Stored exactly as typed; a blank text leaves no draft behind.
export const saveDraft = (chatId: number, text: string) => native.saveDraft(chatId, text.trim() ? text : '');
