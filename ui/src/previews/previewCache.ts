// The cards of this window's page, by address: a failed fetch is kept as null so
// the address is not asked for again while the page lives. Cards showing an
// address learn when another card's fetch has cached it.
import type { LinkPreview } from '../native/records';

const cache = new Map<string, LinkPreview | null>();
const listeners = new Set<(url: string) => void>();

export const cachedPreview = (url: string) => cache.get(url);
export const hasCachedPreview = (url: string) => cache.has(url);

export function keepPreview(url: string, preview: LinkPreview | null): void {
  cache.set(url, preview);
  for (const listener of listeners) listener(url);
}

export function onPreviewKept(listener: (url: string) => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

// For tests: a page that starts again.
export const forgetPreviews = () => cache.clear();
