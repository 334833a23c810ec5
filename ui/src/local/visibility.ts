// Whether the page's window can be seen (not hidden or minimised).
export function isWindowVisible(): boolean {
  return document.visibilityState !== 'hidden';
}
