// The sidebar's own changes of stored contacts. A failure shows nothing and the
// list stays until its next reload.
import * as native from '../native/commands';
import type { Contact } from '../native/records';
import type { AppStore } from '../store/appStore';

const ignore = () => {};

export async function toggleFavorite(store: AppStore, contact: Contact): Promise<void> {
  try {
    await native.updateContact({
      publicKey: contact.public_key,
      alias: contact.local_alias ?? null,
      notes: contact.notes ?? null,
      isFavorite: !contact.is_favorite,
      isBlocked: contact.is_blocked,
    });
  } catch {
    return;
  }
  await store.getState().loadContacts().catch(ignore);
}

export async function removeContact(store: AppStore, publicKey: string): Promise<void> {
  try {
    await store.getState().deleteContact(publicKey);
  } catch {
    return;
  }
  await store.getState().loadChats().catch(ignore);
}

export async function moveToFolder(store: AppStore, publicKey: string, folder: string | null): Promise<void> {
  try {
    await native.setContactFolder(publicKey, folder);
  } catch {
    return;
  }
  await store.getState().loadContacts().catch(ignore);
}
