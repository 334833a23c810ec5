import { forgetLocalDrafts } from '../local/movedTexts';
import { signOut } from '../native/commands';

// Signing out leaves no unsent text of the account: sign_out removes the
// database's drafts, and any not yet moved out of the web view's storage goes.
export async function signOutAndForgetDrafts(): Promise<void> {
  await signOut();
  forgetLocalDrafts();
}
