import { isWindowVisible } from '../local/visibility';

// Shows a desktop notification through the shell; the service is loaded on
// first use. Nothing is asked of the user, and a failure is dropped.
export async function notifyDesktop(title: string, body: string, tag?: string): Promise<void> {
  try {
    const { sendNotification } = await import('../bridge/notification');
    await sendNotification(tag === undefined ? { title, body } : { title, body, tag });
  } catch {
    // No notification service: the toast in the window remains.
  }
}

export function notifyDesktopWhenHidden(title: string, body: string): void {
  if (!isWindowVisible()) void notifyDesktop(title, body);
}

// A chat's notifications share its tag, so each replaces the one before: a
// burst leaves one notification per chat, also when several windows raise it.
export function notifyChatMessage(chatId: number, title: string, body: string): void {
  void notifyDesktop(title, body, `chat-${chatId}`);
}

export function isWindowFocused(): boolean {
  return document.hasFocus();
}
