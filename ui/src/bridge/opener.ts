// The shell's opening of addresses in the system browser, loaded on first use.
import { invoke } from './ipc';

export async function openUrl(url: string, openWith?: string): Promise<void> {
  await invoke('plugin:opener|open_url', openWith === undefined ? { url } : { url, with: openWith });
}
