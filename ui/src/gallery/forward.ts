// Forwarding one message to a contact: a file, picture or voice message goes as
// a file again, anything else as a new text.
import { parseFileRecord } from '../kit/fileRecord';
import { sendFile } from '../native/commands';
import type { Contact } from '../native/records';
import type { AppStore } from '../store/appStore';
import { isStoredChatId } from '../store/selection';

export interface Forwarded {
  text: string;
  contentType: string;
}

const FILE_TYPES = new Set(['file', 'image', 'audio']);
const ignore = () => {};

export async function forwardMessage(store: AppStore, recipientPk: string, forwarded: Forwarded): Promise<void> {
  const record = FILE_TYPES.has(forwarded.contentType) ? parseFileRecord(forwarded.text) : null;
  if (!record?.data) {
    await store.getState().sendMessage(recipientPk, forwarded.text);
    return;
  }
  await sendFile({
    recipientPk,
    fileName: record.file_name || 'file',
    mimeType: record.mime_type || 'application/octet-stream',
    dataBase64: record.data,
  });
  const { activeChat } = store.getState();
  if (activeChat && isStoredChatId(activeChat.id)) await store.getState().loadMessages(activeChat.id);
  store.getState().loadChats().catch(ignore);
}

// The preview of the forward dialog: 120 characters, then "...".
export const forwardPreview = (text: string) => {
  const characters = [...text];
  return characters.length > 120 ? `${characters.slice(0, 120).join('')}...` : text;
};

export const shownName = (contact: Contact) => contact.local_alias || contact.nickname;

// The contacts whose shown name holds the search, in any case; all for an empty one.
export function forwardContacts(contacts: readonly Contact[], search: string): Contact[] {
  const query = search.toLowerCase();
  return contacts.filter((contact) => shownName(contact).toLowerCase().includes(query));
}
