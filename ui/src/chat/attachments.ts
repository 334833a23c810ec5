import { sendFile } from '../native/commands';

export const MAX_ATTACHMENT_BYTES = 10 * 1024 * 1024;
export const TOO_LARGE_ALERT = 'Файл слишком большой (макс. 10 МБ)';

export function readAsBase64(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = String(reader.result ?? '');
      resolve(url.slice(url.indexOf(',') + 1));
    };
    reader.onerror = () => reject(reader.error ?? new Error('read failed'));
    reader.readAsDataURL(blob);
  });
}

// Sends one file to a direct chat's peer; false when it was refused or failed.
export async function sendAttachment(file: File, peerKey: string, alert: (text: string) => void): Promise<boolean> {
  if (file.size > MAX_ATTACHMENT_BYTES) {
    alert(TOO_LARGE_ALERT);
    return false;
  }
  try {
    const dataBase64 = await readAsBase64(file);
    await sendFile({ recipientPk: peerKey, fileName: file.name, mimeType: file.type || 'application/octet-stream', dataBase64 });
    return true;
  } catch {
    return false;
  }
}
