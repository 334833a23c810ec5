import { copyText } from '../bridge/clipboard';

export const SECRET_CLIPBOARD_MS = 60_000;

// Copies a secret and takes it off the clipboard again after a minute, unless
// the user has copied something else by then (or the clipboard cannot be read:
// then nothing of the user's is touched).
export async function copySecret(secret: string): Promise<boolean> {
  if (!(await copyText(secret))) return false;
  setTimeout(() => {
    void (async () => {
      try {
        if ((await navigator.clipboard.readText()) === secret) await navigator.clipboard.writeText('');
      } catch {
        // Unreadable: left as it is.
      }
    })();
  }, SECRET_CLIPBOARD_MS);
  return true;
}
