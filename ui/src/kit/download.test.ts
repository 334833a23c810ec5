import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { downloadBase64, saveBase64OnClick } from './download';

// jsdom has no object URLs: these stand-ins keep each blob by its address, and
// a link's click is recorded instead of followed.
const blobs = new Map<string, Blob>();
const followed: Array<{ href: string; download: string }> = [];
const { createObjectURL, revokeObjectURL } = URL;

beforeEach(() => {
  blobs.clear();
  followed.length = 0;
  URL.createObjectURL = (blob: Blob | MediaSource) => {
    const url = `blob:test/${blobs.size}`;
    blobs.set(url, blob as Blob);
    return url;
  };
  URL.revokeObjectURL = (url: string) => void blobs.delete(url);
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    followed.push({ href: this.getAttribute('href') ?? '', download: this.download });
  });
});

afterEach(async () => {
  // The addresses are given back on the next turn of the loop.
  await new Promise((resolve) => setTimeout(resolve, 0));
  vi.restoreAllMocks();
  Object.assign(URL, { createObjectURL, revokeObjectURL });
});

describe('saving a file the page holds as base64', () => {
  it.each([
    { base64: 'aGk=', mimeType: 'text/plain', saved: { size: 2, type: 'text/plain' } },
    { base64: '', mimeType: 'image/png', saved: { size: 0, type: 'image/png' } },
    { base64: 'AAECAw==', mimeType: 'text/html; charset=utf-8', saved: { size: 4, type: 'text/html' } },
    { base64: 'AAAA', mimeType: '<script>', saved: { size: 3, type: 'application/octet-stream' } },
    { base64: 'not base64!', mimeType: 'text/plain', saved: null },
    { base64: 'a===', mimeType: 'text/plain', saved: null },
  ])('$base64 as $mimeType', ({ base64, mimeType, saved }) => {
    expect(downloadBase64('name.bin', mimeType, base64)).toBe(saved !== null);
    if (saved === null) {
      expect(followed).toEqual([]);
      return;
    }
    // Only a blob: address is followed, never a data: one.
    expect(followed).toEqual([{ href: 'blob:test/0', download: 'name.bin' }]);
    const blob = blobs.get('blob:test/0');
    expect({ size: blob?.size, type: blob?.type }).toEqual(saved);
  });

  it('turns a download link’s click into a blob: download of its bytes', () => {
    const event = { preventDefault: vi.fn(), stopPropagation: vi.fn() };
    saveBase64OnClick('отчёт.txt', 'text/plain', 'aGk=')(event);
    expect(event.preventDefault).toHaveBeenCalled();
    expect(event.stopPropagation).toHaveBeenCalled();
    expect(followed).toEqual([{ href: 'blob:test/0', download: 'отчёт.txt' }]);
  });
});
