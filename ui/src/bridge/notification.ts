// The shell's desktop-notification service, loaded on first use.
import { invoke } from './ipc';

export interface NotificationRequest {
  title: string;
  body?: string;
  // A notification replaces the shown one of the same tag.
  tag?: string;
}

export async function sendNotification(request: NotificationRequest): Promise<void> {
  await invoke('plugin:notification|notify', { ...request });
}
