// Which sticker pictures a received message may load: only those of the store
// the build talks to, over https; the default build's store is the local
// devserver on a loopback address, over plain http. Any other address a peer
// sends would tell that host when the chat is read.
const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]']);

export const configuredStoreOrigin = (): string => import.meta.env.VITE_LUMORA_STORE_ORIGIN ?? '';

export function isStoreStickerAddress(address: string, storeOrigin = configuredStoreOrigin()): boolean {
  let sticker: URL;
  let store: URL;
  try {
    sticker = new URL(address);
    store = new URL(storeOrigin);
  } catch {
    return false;
  }
  if (sticker.origin !== store.origin) return false;
  return sticker.protocol === 'https:' || (sticker.protocol === 'http:' && LOOPBACK_HOSTS.has(store.hostname));
}

// The first web address of a message's text: from a lower-case "http://" or
// "https://" up to white space, "<", ">" or a quote; trailing punctuation stays.
export function firstWebAddress(text: string): string | null {
  return /https?:\/\/[^\s<>"']+/.exec(text)?.[0] ?? null;
}
