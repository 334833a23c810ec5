import type { DownloadEvent } from '../bridge/updater';

// The download's share in whole per cent. Until "Finished" it stays below 100,
// so a bar never shows "done" before the file is checked and in place; without a
// known length it stays unknown (null) until then.
export function createInstallProgress(onChange: (percent: number | null) => void) {
  let total = 0;
  let received = 0;
  return (event: DownloadEvent) => {
    switch (event.event) {
      case 'Started':
        total = event.data.contentLength ?? 0;
        onChange(total > 0 ? 0 : null);
        break;
      case 'Progress':
        received += event.data.chunkLength;
        if (total > 0) onChange(Math.min(99, Math.round((received / total) * 100)));
        break;
      case 'Finished':
        onChange(100);
        break;
    }
  };
}

// The shell's texts for a bundle the user may not replace.
export function isPermissionFailure(text: string): boolean {
  return text.includes('os error 13') || text.includes('Permission denied') || text.includes('permission');
}

export function failureText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}
