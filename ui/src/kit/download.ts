// Files the page hands to the web view to save: the shell saves each into the
// download folder under a free name and tells how it ended.

// Hands a data: or blob: address to the web view as a download.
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
