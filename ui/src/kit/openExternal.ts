import { openUrl } from '../bridge/opener';

// Addresses never open inside an application window: the shell hands them to
// the system browser, and without the shell a new browsing context gets them.
export async function openExternal(url: string): Promise<void> {
  try {
    await openUrl(url);
  } catch {
    window.open(url, '_blank', 'noopener,noreferrer');
  }
}
