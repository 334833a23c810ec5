import { BASE64, safeMimeType } from './fileRecord';

// Files the page hands to the web view to save: the shell saves each into the
// download folder under a free name and tells how it ended.

// Hands a blob: address to the web view as a download (the shell refuses a
// data: navigation, download or not).
export function startDownload(fileName: string, href: string): void {
  const link = document.createElement('a');
  link.href = href;
  link.download = fileName;
  document.body.append(link);
  link.click();
  link.remove();
}

export function downloadText(fileName: string, text: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: 'text/plain;charset=utf-8' }));
  startDownload(fileName, url);
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

// Bytes given as base64 text, saved under the name as the type says; false,
// and nothing saved, when the text is not base64.
export function downloadBase64(fileName: string, mimeType: string, base64: string): boolean {
  if (!BASE64.test(base64)) return false;
  let binary: string;
  try {
    binary = atob(base64);
  } catch {
    return false;
  }
  const bytes = Uint8Array.from(binary, (character) => character.charCodeAt(0));
  const url = URL.createObjectURL(new Blob([bytes], { type: safeMimeType(mimeType) }));
  startDownload(fileName, url);
  setTimeout(() => URL.revokeObjectURL(url), 0);
  return true;
}

// The click handler of a link that saves a file's bytes: they go through a
// blob: address, as the shell saves no data: one. The link keeps its data:
// address and download name for what reads them.
export function saveBase64OnClick(fileName: string, mimeType: string, base64: string) {
  return (event: { preventDefault(): void; stopPropagation(): void }) => {
    event.preventDefault();
    event.stopPropagation();
    downloadBase64(fileName, mimeType, base64);
  };
}
