// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { firstWebAddress, isStoreStickerAddress } from './stickerAddress';

describe('sticker addresses a received message may load', () => {
  it.each([
    ['https://store.example/s/1.png', 'https://store.example', true],
    ['https://store.example:8443/s/1.png', 'https://store.example', false],
    ['http://store.example/s/1.png', 'https://store.example', false],
    ['https://evil.example/s/1.png', 'https://store.example', false],
    ['https://store.example.evil.example/1.png', 'https://store.example', false],
    ['http://127.0.0.1:47800/api/v1/store/pictures/s1.png', 'http://127.0.0.1:47800', true],
    ['http://127.0.0.1:9999/s1.png', 'http://127.0.0.1:47800', false],
    ['http://store.example/s/1.png', 'http://store.example', false],
    ['javascript:alert(1)', 'https://store.example', false],
    ['not an address', 'https://store.example', false],
    ['https://store.example/s/1.png', '', false],
  ])('%s against %s: %s', (address, store, allowed) => {
    expect(isStoreStickerAddress(address, store)).toBe(allowed);
  });
});

describe('the first web address of a message', () => {
  it.each([
    ['see (https://example.org/a).', 'https://example.org/a).'],
    ['первая http://a.example/x и вторая https://b.example', 'http://a.example/x'],
    ['<https://a.example/x>', 'https://a.example/x'],
    ['"https://a.example/q"', 'https://a.example/q'],
    ['HTTPS://a.example/upper', null],
    ['ftp://a.example', null],
    ['no address here', null],
  ])('%s', (text, address) => {
    expect(firstWebAddress(text)).toBe(address);
  });
});
