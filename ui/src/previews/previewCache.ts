// The cards of this window's page, by address: a failed fetch is kept as null so
// the address is not asked for again while the page lives.
import type { LinkPreview } from '../native/records';

const cache = new Map<string, LinkPreview | null>();

export const cachedPreview = (url: string) => cache.get(url);
export const hasCachedPreview = (url: string) => cache.has(url);
export const keepPreview = (url: string, preview: LinkPreview | null) => void cache.set(url, preview);

// For tests: a page that starts again.
export const forgetPreviews = () => cache.clear();
