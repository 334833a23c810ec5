import bs58 from 'bs58';

export const PUBLIC_KEY_BYTES = 32;

// A public key as the native side writes it: base58 text of 32 bytes.
export function isPublicKeyText(text: string): boolean {
  const decoded = bs58.decodeUnsafe(text);
  return decoded !== undefined && decoded.length === PUBLIC_KEY_BYTES;
}
