// The shell's self-updater. The native side keeps the found update's address and
// signature; the page only names the version it wants installed.
import { invoke, listen } from './ipc';

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished'; data: Record<string, never> };

export interface AvailableUpdate {
  version: string;
  body: string;
  date: string;
  // False when this build trusts no update key: it finds updates but installs none.
  installable: boolean;
  // Ends once the new bundle is in place.
  downloadAndInstall(onEvent: (event: DownloadEvent) => void): Promise<void>;
}

interface CheckAnswer {
  version: string;
  body?: string;
  date?: string;
  installable?: boolean;
}

// Where the shell reports a download of this window's asking.
const PROGRESS_EVENT = 'updater-download-progress';

export async function checkForUpdate(): Promise<AvailableUpdate | null> {
  const answer = await invoke<CheckAnswer | null>('plugin:updater|check');
  if (!answer) return null;
  const version = answer.version;
  return {
    version,
    body: answer.body ?? '',
    date: answer.date ?? '',
    installable: answer.installable === true,
    async downloadAndInstall(onEvent) {
      const unlisten = await listen(PROGRESS_EVENT, (payload) => onEvent(payload as DownloadEvent));
      try {
        await invoke<null>('plugin:updater|download_and_install', { version });
      } finally {
        unlisten();
      }
    },
  };
}

export const relaunch = () => invoke<null>('plugin:process|restart');
