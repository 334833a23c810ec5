import { isWindowVisible } from '../local/visibility';

// Shows a desktop notification through the shell; the service is loaded on
// first use. Nothing is asked of the user, and a failure is dropped.
export async function notifyDesktop(title: string, body: string): Promise<void> {
  try {
    const { sendNotification } = await import('../bridge/notification');
    await sendNotification({ title, body });
  } catch {
    // No notification service: the toast in the window remains.
  }
}

export function notifyDesktopWhenHidden(title: string, body: string): void {
  if (!isWindowVisible()) void notifyDesktop(title, body);
}
