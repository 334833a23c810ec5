import { signOut } from '../native/commands';
import { removeAllDrafts } from '../local/drafts';

// Signing out leaves no unsent text of the account in the web view's storage.
export async function signOutAndForgetDrafts(): Promise<void> {
  await signOut();
  removeAllDrafts();
}
